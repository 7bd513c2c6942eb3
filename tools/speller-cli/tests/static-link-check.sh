#!/usr/bin/env bash
# velk-speller is linked against the static library and the static
# libarchive/libxml2/ICU chain (cmake/static-tool-link.cmake) so that its
# process starts quickly. Checks that it stays so: none of those libraries
# is loaded as a shared object, the program carries no RUNPATH, and it still
# finds what ICU keeps in its data (the word-break rules: without them the
# tokenizer would split no line at all, and every word would silently pass).
#   static-link-check.sh VELK_SPELLER ARCHIVE
set -euo pipefail
speller="$1" archive="$2"
if [ ! -f "$archive" ]; then
  echo "no $archive; skipped"
  exit 77
fi
fail=0

dynamic="$(readelf -d "$speller")"
needed="$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")"
for library in libvelktrell libarchive libxml2 libicu liblzma libbz2 libz.so; do
  if grep -q "^$library" <<<"$needed"; then
    echo "velk-speller loads $(grep "^$library" <<<"$needed" | head -1) as a shared object"
    fail=1
  fi
done
if grep -qE '\((RUNPATH|RPATH)\)' <<<"$dynamic"; then
  echo "velk-speller carries a search path: $(grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic")"
  fail=1
fi

# Word breaks come from ICU's data: "wrd" and "Grüße" must be found as
# words of their own between the accented ones.
listed="$(printf 'café wrd Grüße\n' | "$speller" -l "$archive")"
expected="$(printf 'wrd\nGrüße')"
if [ "$listed" != "$expected" ]; then
  echo "velk-speller -l listed:"
  echo "$listed"
  echo "expected:"
  echo "$expected"
  fail=1
fi
exit "$fail"
