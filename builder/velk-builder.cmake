# The speller builder: OpenFst does the automaton algebra, the writer the
# binary format and the archives; the library reads files back.
find_library(VELK_FST_LIBRARY fst REQUIRED)
# The hunspell subcommand's parser, expansion and assembly.
file(GLOB VELK_BUILDER_HUNSPELL_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/hunspell/*.cc)
add_library(velk_builder STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cli.cc
  ${CMAKE_CURRENT_LIST_DIR}/errmodel-builder.cc
  ${CMAKE_CURRENT_LIST_DIR}/fst-bridge.cc
  ${CMAKE_CURRENT_LIST_DIR}/lexicon-builder.cc
  ${CMAKE_CURRENT_LIST_DIR}/progress.cc
  ${CMAKE_CURRENT_LIST_DIR}/rewrite-training.cc
  ${CMAKE_CURRENT_LIST_DIR}/text-input.cc
  ${CMAKE_CURRENT_LIST_DIR}/zvelk-writer.cc
  ${VELK_BUILDER_HUNSPELL_SOURCES})
target_include_directories(velk_builder PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velk_builder PUBLIC velk_writer velktrell_static velk_tool_common
  ${VELK_FST_LIBRARY} ${CMAKE_DL_LIBS})

if(VELK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB VELK_BUILDER_TEST_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_LIST_DIR}/tests/*.cc)
  add_executable(velk_builder_tests ${VELK_BUILDER_TEST_SOURCES})
  target_link_libraries(velk_builder_tests PRIVATE velk_builder
    velktrell_static GTest::gtest_main)
  # The cross-checks run the command-line tools.
  target_compile_definitions(velk_builder_tests PRIVATE
    VELK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELK_BUILD_EXE="$<TARGET_FILE:velk-build>"
    VELK_LOOKUP_EXE="$<TARGET_FILE:velk-lookup>"
    VELK_SPELLER_EXE="$<TARGET_FILE:velk-speller>")
  add_dependencies(velk_builder_tests velk-build velk-lookup velk-speller)
  gtest_discover_tests(velk_builder_tests DISCOVERY_TIMEOUT 60)
endif()
