#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzzing build for a fixed time and fails
# when one of them finds a crash, a leak, a timeout or an out-of-memory.
#   fuzz/run.sh BUILD_DIR [SECONDS_EACH] [HARNESS...]
# Corpora grow in BUILD_DIR/fuzz/corpus/<harness> (seeded from the generated
# BUILD_DIR/fuzz/seeds/<harness>); findings are written to
# BUILD_DIR/fuzz/findings/<harness>/ and the log of each run to
# BUILD_DIR/fuzz/logs/<harness>.log (the library's own diagnostic lines are
# silenced). Harnesses run one after the other.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS_EACH] [HARNESS...]}" && pwd)"
seconds="${2:-30}"
shift $(( $# >= 2 ? 2 : 1 ))
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && harnesses+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
# A single input may take this long before it counts as a hang (seconds);
# every search a harness starts has a budget far below it.
timeout_each=10
# Memory ceiling of one fuzzing process (MiB).
rss_limit=2048

failed=0
for h in "${harnesses[@]}"; do
  exe="$build/fuzz/fuzz_$h"
  corpus="$build/fuzz/corpus/$h"
  seeds="$build/fuzz/seeds/$h"
  findings="$build/fuzz/findings/$h"
  log="$build/fuzz/logs/$h.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  dict=()
  [ -f "$here/fuzz/$h.dict" ] && dict=("-dict=$here/fuzz/$h.dict")
  echo "fuzz: $h for ${seconds}s"
  if "$exe" -max_total_time="$seconds" -timeout="$timeout_each" \
      -rss_limit_mb="$rss_limit" -artifact_prefix="$findings/" \
      -print_final_stats=1 -close_fd_mask=2 "${dict[@]}" "$corpus" "$seeds" \
      >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tail -2 || true
  else
    echo "fuzz: $h FAILED; see $log and $findings" >&2
    grep -E 'ERROR|FINDING|SUMMARY' "$log" | head -5 >&2 || true
    failed=1
  fi
done
exit "$failed"
