#!/usr/bin/env bash
# Runs the fuzz targets of a fuzzing build one after the other, each for a bounded time.
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]      (targets: axafsdata a2ddata textline imagestack)
# Each target first replays its seeds and the generated large inputs, then fuzzes. New
# inputs are kept in BUILD_DIR/fuzz/corpus/<target> (the seeds in the repository are
# never changed); a finding is written to BUILD_DIR/fuzz/findings/<target>/ and makes
# the script fail. Reproduce one with: BUILD_DIR/fuzz/fuzz_<target> <finding file>.
set -uo pipefail

build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(axafsdata a2ddata textline imagestack)

status=0
for t in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$t
  work=$build/fuzz/corpus/$t
  findings=$build/fuzz/findings/$t
  mkdir -p "$work" "$findings"
  options=(-dict="$here/readers.dict" -artifact_prefix="$findings/" -timeout=25 -rss_limit_mb=4096)

  echo "== fuzz_$t: seeds and generated large inputs"
  if ! ZENDREL_FUZZ_GENERATED=1 "$bin" "${options[@]}" -runs=0 "$here/corpus/$t"; then
    echo "fuzz_$t: a seed or generated input fails; see above and $findings"
    status=1
    continue
  fi
  echo "== fuzz_$t: fuzzing for $seconds s"
  if ! "$bin" "${options[@]}" -max_len=65536 -max_total_time="$seconds" -print_final_stats=1 \
      "$work" "$here/corpus/$t"; then
    echo "fuzz_$t found a problem: $(ls -t "$findings" | head -1)"
    status=1
  fi
done
exit $status
