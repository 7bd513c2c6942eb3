# Writes OUT: the word<TAB>weight lines of IN, then each line of WORDS with
# WEIGHT. Run as cmake -DIN=... -DWORDS=... -DWEIGHT=... -DOUT=... -P.
file(READ ${IN} lines)
file(STRINGS ${WORDS} words)
foreach(word ${words})
  string(APPEND lines "${word}\t${WEIGHT}\n")
endforeach()
file(WRITE ${OUT} "${lines}")
