# Speed of loading a zvelk archive in each archive format: the default
# English speller, and a 100,000-word lexicon with an edit-distance error
# model.
find_package(benchmark REQUIRED)
add_executable(archive_bench
  ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cc
  ${PROJECT_SOURCE_DIR}/tests/support/archive_writer.cc
  ${PROJECT_SOURCE_DIR}/tests/support/speller_fixtures.cc)
target_include_directories(archive_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(archive_bench PRIVATE
  velktrell_static velk_writer benchmark::benchmark)
target_compile_definitions(archive_bench PRIVATE
  VELK_EN_US_DIR="${PROJECT_BINARY_DIR}/data")
if(TARGET en-US-speller)
  add_dependencies(archive_bench en-US-speller)
endif()
