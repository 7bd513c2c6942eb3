# Programs that this build does not make (Python, Enchant's clients) can
# load a module built with -DVELK_SANITIZE=ON only with the sanitizer
# runtimes loaded first.
#
# velk_sanitizer_preload(<var> <tests>) sets <var> to those runtimes, for
# LD_PRELOAD: empty when the build is not sanitized, NOTFOUND (with a
# warning that <tests> are not run) when it is and they cannot be found.
function(velk_sanitizer_preload var tests)
  set(preload "")
  if(VELK_SANITIZE)
    foreach(runtime libasan.so libubsan.so)
      execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
        list(APPEND preload "${path}")
      endif()
    endforeach()
    if(NOT preload)
      message(WARNING "no sanitizer runtimes to preload: ${tests} are not run")
      set(preload NOTFOUND)
    endif()
  endif()
  string(REPLACE ";" " " preload "${preload}")
  set(${var} "${preload}" PARENT_SCOPE)
endfunction()
