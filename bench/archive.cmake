# Speed of loading a zvelk archive (100,000-word lexicon and an edit-distance
# error model) in each archive format.
find_package(benchmark REQUIRED)
add_executable(archive_bench
  ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cc
  ${PROJECT_SOURCE_DIR}/tests/support/archive_writer.cc
  ${PROJECT_SOURCE_DIR}/tests/support/speller_fixtures.cc)
target_include_directories(archive_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(archive_bench PRIVATE
  velktrell_static velk_writer benchmark::benchmark)
