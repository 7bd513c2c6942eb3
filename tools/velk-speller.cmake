# velk-speller: the command-line speller. Its logic is the static library
# velk_speller_cli (tested on its own); the program is a thin main over it.
pkg_check_modules(VELK_SPELLER_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(nlohmann_json 3 REQUIRED)

file(GLOB VELK_SPELLER_CLI_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/speller-cli/*.cc)
add_library(velk_speller_cli STATIC ${VELK_SPELLER_CLI_SOURCES})
target_include_directories(velk_speller_cli PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/speller-cli)
target_link_libraries(velk_speller_cli
  PUBLIC velktrell velk_wordcheck velk_tool_common
  PRIVATE PkgConfig::VELK_SPELLER_ICU nlohmann_json::nlohmann_json
          LibArchive::LibArchive)
target_compile_definitions(velk_speller_cli PRIVATE
  VELK_SPELLER_VERSION="${PROJECT_VERSION}")

add_executable(velk-speller ${CMAKE_CURRENT_LIST_DIR}/velk-speller.cc)
target_include_directories(velk-speller PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velk-speller PRIVATE velk_speller_cli)
install(TARGETS velk-speller RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(VELK_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB VELK_SPELLER_CLI_TEST_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_LIST_DIR}/speller-cli/tests/*.cc)
  add_executable(velk_speller_cli_tests ${VELK_SPELLER_CLI_TEST_SOURCES})
  target_include_directories(velk_speller_cli_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/speller-cli/tests
    ${PROJECT_SOURCE_DIR}/wordcheck/tests ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(velk_speller_cli_tests PRIVATE
    velk_speller_cli velk_writer LibArchive::LibArchive
    PkgConfig::VELK_SPELLER_ICU nlohmann_json::nlohmann_json GTest::gtest_main)
  target_compile_definitions(velk_speller_cli_tests PRIVATE
    VELK_SPELLER_BINARY="$<TARGET_FILE:velk-speller>"
    VELK_DEFAULT_ARCHIVE="${PROJECT_BINARY_DIR}/data/en-US.zvelk")
  add_dependencies(velk_speller_cli_tests velk-speller)
  gtest_discover_tests(velk_speller_cli_tests DISCOVERY_TIMEOUT 60)
endif()

# Real Emacs driving velk-speller with only ispell-program-name set
# (skipped when Emacs or the default speller is missing).
if(VELK_BUILD_TESTS)
  add_test(NAME velk_speller_emacs
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/speller-cli/tests/emacs-check.sh
            $<TARGET_FILE:velk-speller> ${PROJECT_BINARY_DIR}/data
            ${CMAKE_CURRENT_BINARY_DIR}/emacs-check)
  set_tests_properties(velk_speller_emacs PROPERTIES SKIP_RETURN_CODE 77
                       DEPENDS velk_speller_sample_text)
endif()
