# Speed and memory of velk-build: lexicon from wamerican-huge with counts,
# the writer alone, and an error model.
if(TARGET velk_builder)
  find_package(benchmark REQUIRED)
  add_executable(builder_bench ${CMAKE_CURRENT_LIST_DIR}/builder_bench.cc)
  target_link_libraries(builder_bench PRIVATE velk_builder benchmark::benchmark)
endif()
