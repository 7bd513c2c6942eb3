# velk_install_host_module(<target> <dir>): installs the module <target>
# into <dir>, the directory where another program loads its modules from
# (Enchant's providers, Python's site directory).
#
# <dir> is outside this project's prefix, so an install into another
# prefix than the configured one (cmake --install --prefix STAGE, as
# staging and the consumer test do) puts the module at <dir> below that
# prefix instead (STAGE/usr/lib/...), and writes nothing outside it.
# DESTDIR is honoured as usual. A relative <dir> is below the prefix
# anyway.
function(velk_install_host_module target dir)
  if(NOT IS_ABSOLUTE "${dir}")
    install(TARGETS ${target} LIBRARY DESTINATION "${dir}")
    return()
  endif()
  string(REGEX REPLACE "^/+" "" below_root "${dir}")
  set(variable "VELK_${target}_DESTINATION")
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
      set(${variable} \"${below_root}\")
    else()
      get_filename_component(velk_stage \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
      string(REGEX REPLACE \"^/+\" \"\" velk_stage \"\${velk_stage}\")
      set(${variable} \"\${velk_stage}/${below_root}\")
    endif()")
  install(TARGETS ${target} LIBRARY DESTINATION "/\${${variable}}")
endfunction()
