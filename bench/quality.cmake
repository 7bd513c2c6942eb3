# The side-by-side quality benchmark: the default English speller against
# Hunspell, Nuspell and Aspell, through their libraries, and through their
# list-mode programs for detection and false alarms.
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(NUSPELL REQUIRED IMPORTED_TARGET nuspell)
find_library(ASPELL_LIBRARY aspell REQUIRED)
find_path(ASPELL_INCLUDE_DIR aspell.h REQUIRED)

add_executable(velk-quality-bench
  ${CMAKE_CURRENT_LIST_DIR}/quality/main.cc
  ${CMAKE_CURRENT_LIST_DIR}/quality/engines.cc
  ${CMAKE_CURRENT_LIST_DIR}/quality/runner.cc
  ${CMAKE_CURRENT_LIST_DIR}/quality/list-mode.cc)
target_include_directories(velk-quality-bench PRIVATE ${ASPELL_INCLUDE_DIR})
target_link_libraries(velk-quality-bench PRIVATE
  velk_wordcheck PkgConfig::HUNSPELL PkgConfig::NUSPELL ${ASPELL_LIBRARY})
target_compile_definitions(velk-quality-bench PRIVATE
  VELK_DEFAULT_MISSPELLINGS="${PROJECT_SOURCE_DIR}/../shared/data/misspellings-dev.tsv"
  VELK_DEFAULT_EDITED_TEXT="${PROJECT_SOURCE_DIR}/../shared/data/edited-text-dev.tsv"
  VELK_DEFAULT_SPELLER="${PROJECT_BINARY_DIR}/data/en-US.zvelk"
  VELK_DEFAULT_SPELLER_PROGRAM="$<TARGET_FILE:velk-speller>")
add_dependencies(velk-quality-bench velk-speller)
