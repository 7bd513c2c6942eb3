# velk-lookup: its logic is the static library velk_lookup_cli, tested in
# tools/tests; the program is a thin main over it.
add_library(velk_lookup_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/lookup/lookup-cli.cc)
target_include_directories(velk_lookup_cli PUBLIC ${CMAKE_CURRENT_LIST_DIR}/lookup)
target_link_libraries(velk_lookup_cli PUBLIC ${VELK_CORE_LINK} velk_tool_common)
add_executable(velk-lookup ${CMAKE_CURRENT_LIST_DIR}/velk-lookup.cc)
target_link_libraries(velk-lookup PRIVATE velk_lookup_cli)
# Run once per lookup from scripts, like velk-speller: the static set.
velk_link_tool_statically(velk-lookup)
install(TARGETS velk-lookup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
