# Speed of the Speller (check, correct with and without limits, cold and
# warm first-symbol cache, analyse) on a generated lexicon of about 50,000
# words with an edit-distance-2 error model, and of the default English
# speller's suggestions for the development misspellings.
find_package(benchmark REQUIRED)
add_executable(speller_bench
  ${CMAKE_CURRENT_LIST_DIR}/speller_bench.cc
  ${PROJECT_SOURCE_DIR}/tests/support/speller_fixtures.cc)
target_include_directories(speller_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(speller_bench PRIVATE
  velktrell_static velk_writer benchmark::benchmark)
target_compile_definitions(speller_bench PRIVATE
  VELK_DEFAULT_SPELLER="${PROJECT_BINARY_DIR}/data/en-US.zvelk"
  VELK_DEFAULT_MISSPELLINGS="${PROJECT_SOURCE_DIR}/../shared/data/misspellings-dev.tsv")
if(TARGET en-US-speller)
  add_dependencies(speller_bench en-US-speller)
endif()
