# Writes OUT: the error-model settings of BASE followed by those of
# FALLBACK, without FALLBACK's "fallback-above" line (a setting of the
# archive, not of the error model). In a settings file the last line of a
# name wins, so FALLBACK's lines change BASE's and keep the rest, trained
# weights included. Run as cmake -DBASE=... -DFALLBACK=... -DOUT=... -P.
file(READ ${BASE} base)
file(READ ${FALLBACK} fallback)
string(REGEX REPLACE "(^|\n)[ \t]*fallback-above[ \t]*=[^\n]*" "\\1"
       fallback "${fallback}")
if(NOT base MATCHES "\n$")
  string(APPEND base "\n")
endif()
file(WRITE ${OUT} "${base}# From ${FALLBACK}:\n${fallback}")
