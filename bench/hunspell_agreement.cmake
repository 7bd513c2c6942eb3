# The spellers of the hunspell-spellers target against Hunspell on the same
# dictionaries: acceptance on Debian's word lists and corruptions of them,
# load time, check and suggestion speed (one run, side by side).
if(TARGET velk_builder)
  pkg_check_modules(HUNSPELL_LIB REQUIRED IMPORTED_TARGET hunspell)
  add_executable(hunspell_agreement_bench
    ${CMAKE_CURRENT_LIST_DIR}/hunspell_agreement_bench.cc)
  target_include_directories(hunspell_agreement_bench PRIVATE
    ${PROJECT_SOURCE_DIR}/builder/tests)
  target_link_libraries(hunspell_agreement_bench PRIVATE
    velk_builder velktrell_static PkgConfig::HUNSPELL_LIB)
  target_compile_definitions(hunspell_agreement_bench PRIVATE
    VELK_SPELLER_EXE="$<TARGET_FILE:velk-speller>"
    VELK_DATA_DIR="${PROJECT_BINARY_DIR}/data")
  add_dependencies(hunspell_agreement_bench velk-speller)
endif()
