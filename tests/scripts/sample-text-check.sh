#!/usr/bin/env bash
# Runs velk-speller over the bundled sample text in every mode, and on a
# damaged copy of the archive. In a sanitizer build LeakSanitizer turns a
# leak into a nonzero exit status, so this doubles as the leak check of a
# whole command-line run.
#   sample-text-check.sh VELK_SPELLER ARCHIVE SAMPLE_TEXT WORK_DIR
set -euo pipefail
speller="$1" archive="$2" sample="$3" work="$4"
if [ ! -f "$archive" ]; then
  echo "no default archive at $archive; skipped"
  exit 77
fi
mkdir -p "$work"

run() {  # run NAME ARGS...: the speller on the sample text, status 0
  local name="$1"
  shift
  if ! "$speller" "$@" <"$sample" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "velk-speller $* failed:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
}

run list -l "$archive"
run pipe -a "$archive"
run words --json --analyse --suggest-analyses "$archive"
run info --info "$archive"
# The sample holds misspellings: -l must name some, one a line.
if [ ! -s "$work/list.out" ]; then
  echo "velk-speller -l found no misspelling in $sample" >&2
  exit 1
fi

# A damaged archive is refused with status 1 and one line, without a leak
# (which would change the status).
head -c 4096 "$archive" >"$work/damaged.zvelk"
set +e
"$speller" -l "$work/damaged.zvelk" <"$sample" >"$work/damaged.out" 2>"$work/damaged.err"
status=$?
set -e
if [ "$status" != 1 ] || [ "$(wc -l <"$work/damaged.err")" != 1 ]; then
  echo "damaged archive: status $status, standard error:" >&2
  cat "$work/damaged.err" >&2
  exit 1
fi
echo "sample text checked in 4 modes; damaged archive refused"
