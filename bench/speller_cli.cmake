# Speed of velk-speller's own text work (ICU word splitting, case folding,
# the pipe and list modes) over a fake checker, apart from the library.
find_package(benchmark REQUIRED)
if(TARGET velk_speller_cli)
  add_executable(speller_cli_bench ${CMAKE_CURRENT_LIST_DIR}/speller_cli_bench.cc)
  target_include_directories(speller_cli_bench PRIVATE
    ${PROJECT_SOURCE_DIR}/tools/speller-cli/tests
    ${PROJECT_SOURCE_DIR}/wordcheck/tests)
  target_link_libraries(speller_cli_bench PRIVATE
    velk_speller_cli benchmark::benchmark)
endif()
