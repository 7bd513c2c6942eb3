# libFuzzer harnesses for every input the library and its tools take from
# outside: transducer files, index.xml, whole archives, words fed to the
# correction search, and the builder's text readers.
#
# Configure a build directory of its own with clang:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVELK_BUILD_FUZZ=ON
# then run fuzz/run.sh. The library sources are compiled again here with
# coverage and sanitizer instrumentation, so that a fault inside the library
# (not only in the harness) is caught where it happens.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELK_BUILD_FUZZ needs clang (CC=clang CXX=clang++)")
endif()

set(VELK_FUZZ_SANITIZERS address,undefined)
set(VELK_FUZZ_COMPILE_FLAGS
    -fsanitize=fuzzer-no-link,${VELK_FUZZ_SANITIZERS}
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
set(VELK_FUZZ_ROOT ${PROJECT_SOURCE_DIR})

# The library and the writers (transducers, stored zip archives),
# instrumented.
add_library(velk_fuzz_core STATIC ${VELK_LIB_SOURCES}
            ${VELK_FUZZ_ROOT}/builder/ol-writer.cc
            ${VELK_FUZZ_ROOT}/builder/zip-writer.cc)
target_compile_options(velk_fuzz_core PRIVATE ${VELK_FUZZ_COMPILE_FLAGS})
target_include_directories(velk_fuzz_core PUBLIC
  ${VELK_FUZZ_ROOT}/include ${VELK_FUZZ_ROOT}/builder)
target_link_libraries(velk_fuzz_core PUBLIC
  LibArchive::LibArchive PkgConfig::TINYXML2)

# Fixture code shared with the test suite (gtest-free): small automata for
# the speller harness and the archive writer for the seed generator.
add_library(velk_fuzz_support STATIC
  ${VELK_FUZZ_ROOT}/tests/support/speller_fixtures.cc
  ${VELK_FUZZ_ROOT}/tests/support/archive_writer.cc
  ${CMAKE_CURRENT_LIST_DIR}/fuzz-fixtures.cc)
target_compile_options(velk_fuzz_support PRIVATE ${VELK_FUZZ_COMPILE_FLAGS})
target_include_directories(velk_fuzz_support PUBLIC
  ${VELK_FUZZ_ROOT}/tests ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velk_fuzz_support PUBLIC velk_fuzz_core)

function(velk_add_fuzzer name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cc ${ARGN})
  target_compile_options(${name} PRIVATE
    -fsanitize=fuzzer,${VELK_FUZZ_SANITIZERS}
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,${VELK_FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE velk_fuzz_support)
  list(APPEND VELK_FUZZERS ${name})
  set(VELK_FUZZERS ${VELK_FUZZERS} PARENT_SCOPE)
endfunction()

set(VELK_FUZZERS)
velk_add_fuzzer(fuzz_transducer)
velk_add_fuzzer(fuzz_metadata)
velk_add_fuzzer(fuzz_archive)
velk_add_fuzzer(fuzz_speller)

# The builder's text readers (AT&T and word lists), instrumented like the
# library; OpenFst itself is used as installed.
find_library(VELK_FUZZ_FST_LIBRARY fst)
if(VELK_FUZZ_FST_LIBRARY)
  # The readers use the tools' shared module (files, UTF-8, numbers).
  file(GLOB VELK_FUZZ_TOOL_COMMON_SOURCES CONFIGURE_DEPENDS
       ${VELK_FUZZ_ROOT}/tools/common/*.cc)
  add_library(velk_fuzz_builder STATIC
    ${VELK_FUZZ_ROOT}/builder/fst-bridge.cc
    ${VELK_FUZZ_ROOT}/builder/lexicon-builder.cc
    ${VELK_FUZZ_ROOT}/builder/progress.cc
    ${VELK_FUZZ_ROOT}/builder/text-input.cc
    ${VELK_FUZZ_TOOL_COMMON_SOURCES})
  target_compile_options(velk_fuzz_builder PRIVATE ${VELK_FUZZ_COMPILE_FLAGS})
  target_include_directories(velk_fuzz_builder PUBLIC ${VELK_FUZZ_ROOT}/builder
    ${VELK_FUZZ_ROOT}/tools/common)
  target_link_libraries(velk_fuzz_builder PUBLIC velk_fuzz_core
    ${VELK_FUZZ_FST_LIBRARY} ${CMAKE_DL_LIBS})
  velk_add_fuzzer(fuzz_att)
  velk_add_fuzzer(fuzz_wordlist)
  target_link_libraries(fuzz_att PRIVATE velk_fuzz_builder)
  target_link_libraries(fuzz_wordlist PRIVATE velk_fuzz_builder)
else()
  message(WARNING "OpenFst not found: the builder harnesses are not built")
endif()

# Seed corpora: valid files made by the writer (and by the builder when it is
# built), generated into the build tree; no seed is committed.
add_executable(velk-make-seeds ${CMAKE_CURRENT_LIST_DIR}/make-seeds.cc)
target_compile_options(velk-make-seeds PRIVATE
  -fsanitize=${VELK_FUZZ_SANITIZERS} -fno-omit-frame-pointer)
target_link_options(velk-make-seeds PRIVATE
  -fsanitize=fuzzer-no-link,${VELK_FUZZ_SANITIZERS})
target_link_libraries(velk-make-seeds PRIVATE velk_fuzz_support)
if(TARGET velk_fuzz_builder)
  target_link_libraries(velk-make-seeds PRIVATE velk_fuzz_builder)
  target_compile_definitions(velk-make-seeds PRIVATE VELK_FUZZ_HAVE_BUILDER)
endif()

set(VELK_FUZZ_SEED_DIR ${CMAKE_BINARY_DIR}/fuzz/seeds)
add_custom_target(velk_fuzz_seeds ALL
  COMMAND velk-make-seeds ${VELK_FUZZ_SEED_DIR}
  DEPENDS velk-make-seeds
  COMMENT "Generating the fuzzing seed corpora")
