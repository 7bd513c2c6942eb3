# velk-build: the speller builder's command line (code in builder/).
add_executable(velk-build ${CMAKE_CURRENT_LIST_DIR}/velk-build.cc)
target_link_libraries(velk-build PRIVATE velk_builder)
install(TARGETS velk-build RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
