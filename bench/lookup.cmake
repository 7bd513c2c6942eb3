# Speed of loading a transducer through each reader and of direct lookup, on
# a generated word-list lexicon of about 50,000 words.
find_package(benchmark REQUIRED)
add_executable(lookup_bench
  ${CMAKE_CURRENT_LIST_DIR}/lookup_bench.cc
  ${PROJECT_SOURCE_DIR}/tests/support/speller_fixtures.cc)
target_include_directories(lookup_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(lookup_bench PRIVATE
  velktrell_static velk_writer benchmark::benchmark)
