# The side-by-side quality benchmark: the default English speller against
# Hunspell, Nuspell and Aspell, through their libraries.
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(NUSPELL REQUIRED IMPORTED_TARGET nuspell)
find_library(ASPELL_LIBRARY aspell REQUIRED)
find_path(ASPELL_INCLUDE_DIR aspell.h REQUIRED)

add_executable(velk-quality-bench
  ${CMAKE_CURRENT_LIST_DIR}/quality/main.cc
  ${CMAKE_CURRENT_LIST_DIR}/quality/engines.cc
  ${CMAKE_CURRENT_LIST_DIR}/quality/runner.cc)
target_include_directories(velk-quality-bench PRIVATE ${ASPELL_INCLUDE_DIR})
target_link_libraries(velk-quality-bench PRIVATE
  velktrell PkgConfig::HUNSPELL PkgConfig::NUSPELL ${ASPELL_LIBRARY})
target_compile_definitions(velk-quality-bench PRIVATE
  VELK_DEFAULT_MISSPELLINGS="${PROJECT_SOURCE_DIR}/../shared/data/misspellings-dev.tsv"
  VELK_DEFAULT_SPELLER="${PROJECT_BINARY_DIR}/data/en-US.zvelk")
