# velk_tools_tests: the shared tool module, velk-lookup, and what the three
# programs have in common (exit statuses, '--', failed writes), run as the
# built programs.
if(VELK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB VELK_TOOLS_TEST_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_LIST_DIR}/tests/*.cc)
  add_executable(velk_tools_tests ${VELK_TOOLS_TEST_SOURCES})
  target_include_directories(velk_tools_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(velk_tools_tests PRIVATE velk_lookup_cli
    velk_tool_common velk_writer GTest::gtest_main)
  target_compile_definitions(velk_tools_tests PRIVATE
    VELK_BUILD_EXE="$<TARGET_FILE:velk-build>"
    VELK_LOOKUP_EXE="$<TARGET_FILE:velk-lookup>"
    VELK_SPELLER_EXE="$<TARGET_FILE:velk-speller>")
  add_dependencies(velk_tools_tests velk-build velk-lookup velk-speller)
  gtest_discover_tests(velk_tools_tests DISCOVERY_TIMEOUT 60)
endif()
