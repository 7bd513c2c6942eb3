# velk-speller against Aspell as whole processes (start-up, loading, one
# check, a suggestion run): time and peak memory side by side.
if(TARGET velk-speller AND TARGET velk_peak_rss)
  add_executable(speller_process_bench
    ${CMAKE_CURRENT_LIST_DIR}/speller_process_bench.cc)
  target_compile_definitions(speller_process_bench PRIVATE
    VELK_SPELLER_EXE="$<TARGET_FILE:velk-speller>"
    VELK_PEAK_RSS_EXE="$<TARGET_FILE:velk_peak_rss>"
    VELK_DEFAULT_SPELLER="${PROJECT_BINARY_DIR}/data/en-US.zvelk"
    VELK_DEFAULT_MISSPELLINGS="${PROJECT_SOURCE_DIR}/../shared/data/misspellings-dev.tsv")
  add_dependencies(speller_process_bench velk-speller velk_peak_rss)
endif()
