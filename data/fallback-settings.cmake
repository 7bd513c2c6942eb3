# Writes OUT: the error-model settings of BASE followed by those of
# FALLBACK, without FALLBACK's "fallback-above" line (a setting of the
# archive, not of the error model). In a settings file the last line of a
# name wins, so FALLBACK's lines change BASE's and keep the rest, trained
# weights included. A FALLBACK that holds trained weights of its own (an
# "unseen" line, as scripts/tune-en.sh --save writes it) is a whole model
# and is used alone: BASE's trained weights would otherwise add edits its
# training did not list. Run as cmake -DBASE=... -DFALLBACK=... -DOUT=... -P.
file(READ ${BASE} base)
file(READ ${FALLBACK} fallback)
if(fallback MATCHES "(^|\n)[ \t]*unseen[ \t]*=")
  set(base "")
endif()
string(REGEX REPLACE "(^|\n)[ \t]*fallback-above[ \t]*=[^\n]*" "\\1"
       fallback "${fallback}")
if(NOT base STREQUAL "" AND NOT base MATCHES "\n$")
  string(APPEND base "\n")
endif()
file(WRITE ${OUT} "${base}# From ${FALLBACK}:\n${fallback}")
