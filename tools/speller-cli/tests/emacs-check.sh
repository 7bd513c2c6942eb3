#!/usr/bin/env bash
# Runs real Emacs (emacs-nox) in batch mode with ispell-program-name set to
# velk-speller and nothing else: flyspell-buffer marks the misspellings and
# no correct word, ispell-word gets the right first suggestion,
# ispell-region finds the misspellings, and a word inserted into the
# personal dictionary is accepted in a new Emacs session.
#   emacs-check.sh VELK_SPELLER ARCHIVE_DIR WORK_DIR
set -euo pipefail
speller="$1" archives="$2" work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v emacs >/dev/null 2>&1; then
  echo "emacs is not installed (scripts/install-deps.sh installs emacs-nox); skipped"
  exit 77
fi
if [ ! -f "$archives/en-US.zvelk" ]; then
  echo "no en-US.zvelk in $archives; skipped"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/home"
personal="$work/home/.local/share/velktrell/personal/en-US.dic"

run_emacs() {  # run_emacs SESSION TEXT: prints the result lines
  env -i PATH="$PATH" HOME="$work/home" VELKTRELL_PATH="$archives" \
    VELK_SPELLER="$speller" VELK_SESSION="$1" VELK_TEXT="$2" \
    VELK_PERSONAL="$personal" \
    timeout 120 emacs --batch -Q -l "$here/emacs-check.el" \
    <<<"y" 2>"$work/emacs-$1.err" | grep -E '^(flyspell-buffer|ispell-|personal)' || true
}

fail=0
expect() {  # expect GOT WANT
  if [ "$1" != "$2" ]; then
    echo "expected:"; echo "$2"; echo "got:"; echo "$1"
    fail=1
  fi
}

got="$(run_emacs first "This sentence has a mispelled wrod, don't you think? Velktrell is new.
")"
expect "$got" 'flyspell-buffer: ("Velktrell" "mispelled" "wrod")
ispell-word: "word" -> This sentence has a mispelled word, don'"'"'t you think? Velktrell is new.
ispell-region: ("mispelled" "Velktrell")
personal dictionary: ("Velktrell")'

got="$(run_emacs second "Velktrell is new, but wrod is not.
")"
expect "$got" 'flyspell-buffer: ("wrod")'

if [ "$fail" != 0 ]; then
  echo "--- Emacs's messages:"
  cat "$work"/emacs-*.err
  exit 1
fi
echo "Emacs: flyspell-buffer, ispell-word, ispell-region and the personal dictionary work"
