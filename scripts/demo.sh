#!/usr/bin/env bash
# Installs the dependencies, builds the library, the tools and the default
# English speller, then spell-checks the bundled sample text: first the list
# of misspelled words, then the suggestions for each of them.
#   scripts/demo.sh [TEXT_FILE]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
text="${1:-$here/data/sample.txt}"
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
speller="$build/tools/velk-speller"
echo "== Misspelled words in $text"
"$speller" -l < "$text"
echo
echo "== Suggestions"
"$speller" -l < "$text" | sort -u | "$speller"
