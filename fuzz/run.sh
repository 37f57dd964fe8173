#!/usr/bin/env bash
# Runs fuzz targets of a fuzz build for a bounded time each and says what
# they found.
#
#   fuzz/run.sh BUILD_DIR SECONDS [JOBS] TARGET...
#
# BUILD_DIR is the `fuzz` preset's folder (build/fuzz). Up to JOBS targets
# (default 1) run at once, each on one core. Every target keeps its corpus
# in BUILD_DIR/work/TARGET/corpus, so each run goes on from what the last
# one learnt; it starts from BUILD_DIR/seeds/TARGET and uses
# BUILD_DIR/dicts/TARGET.dict when there are. A finding (a crash, a
# sanitizer report, an input slower than 10 s, a broken check of the
# target's own) fails the run: the input is kept as
# BUILD_DIR/work/TARGET/artifacts/crash-*, timeout-*, leak-* or oom-*, and
# `BUILD_DIR/TARGET FILE` runs it again.
#
# Ends with one line per target: seconds, inputs run, corpus size, result.
set -uo pipefail

build=$(cd "${1:?usage: run.sh BUILD_DIR SECONDS [JOBS] TARGET...}" && pwd)
seconds=${2:?seconds}
shift 2
jobs=1
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  jobs=$1
  shift
fi
(($# > 0)) || { echo "no target named" >&2; exit 2; }

# A smaller quarantine than ASan's 256 MB: with a quarantine that large,
# every allocation of a long run lands on fresh pages and page faults take
# most of the time. Options given in ASAN_OPTIONS come after, and win.
export ASAN_OPTIONS="quarantine_size_mb=32:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TZ=${TZ:-America/Mexico_City}

run_one() {
  local target=$1 work=$build/work/$1
  mkdir -p "$work/corpus" "$work/artifacts"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$work/artifacts/")
  [[ -f $build/dicts/$target.dict ]] && args+=(-dict="$build/dicts/$target.dict")
  local dirs=("$work/corpus")
  [[ -d $build/seeds/$target ]] && dirs+=("$build/seeds/$target")
  local start=$SECONDS
  "$build/$target" "${args[@]}" "${dirs[@]}" >"$work/log" 2>&1
  local status=$?
  local inputs corpus
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  corpus=$(find "$work/corpus" -type f | wc -l)
  if ((status == 0)); then
    printf '%-22s %5d s %10s inputs  corpus %6d  no finding\n' "$target" $((SECONDS - start)) \
      "${inputs:-?}" "$corpus" >"$work/summary"
  else
    printf '%-22s %5d s %10s inputs  corpus %6d  FINDING (exit %d), see %s\n' "$target" \
      $((SECONDS - start)) "${inputs:-?}" "$corpus" "$status" "$work/log" >"$work/summary"
    # What libFuzzer and the sanitizers said, for the test's output.
    tail -n 80 "$work/log" >&2
  fi
  return $status
}

failed=0
running=0
for target in "$@"; do
  [[ -x $build/$target ]] || { echo "$build/$target is not built" >&2; failed=1; continue; }
  run_one "$target" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
for target in "$@"; do cat "$build/work/$target/summary" 2>/dev/null; done
exit $failed
