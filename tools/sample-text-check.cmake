# A whole command-line run over the bundled sample text with the default
# speller (skipped until it is built); under -DVELK_SANITIZE=ON it is the
# leak check of the tools.
if(VELK_BUILD_TESTS)
  add_test(NAME velk_speller_sample_text
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/sample-text-check.sh
            $<TARGET_FILE:velk-speller> ${PROJECT_BINARY_DIR}/data/en-US.zvelk
            ${PROJECT_SOURCE_DIR}/data/sample.txt
            ${CMAKE_CURRENT_BINARY_DIR}/sample-text-check)
  set_tests_properties(velk_speller_sample_text PROPERTIES SKIP_RETURN_CODE 77)
endif()
