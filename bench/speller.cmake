# Speed of the Speller (check, correct with and without limits, cold and
# warm first-symbol cache, analyse) on a generated lexicon of about 50,000
# words with an edit-distance-2 error model.
find_package(benchmark REQUIRED)
add_executable(speller_bench
  ${CMAKE_CURRENT_LIST_DIR}/speller_bench.cc
  ${PROJECT_SOURCE_DIR}/tests/support/speller_fixtures.cc)
target_include_directories(speller_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(speller_bench PRIVATE
  velktrell_static velk_writer benchmark::benchmark)
