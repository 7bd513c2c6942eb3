add_executable(velk-lookup ${CMAKE_CURRENT_LIST_DIR}/velk-lookup.cc)
target_link_libraries(velk-lookup PRIVATE velktrell)
install(TARGETS velk-lookup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
