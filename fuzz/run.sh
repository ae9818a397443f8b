#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset, clang) and runs each for the given seconds on a work
# copy of its seed corpus under build/fuzz/. Exits non-zero if any target finds a crash, a leak,
# undefined behaviour or a slow input; the input is left in build/fuzz/artifacts/<target>/.
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh <seconds>}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
targets=(fuzz_png fuzz_jpeg fuzz_cursor)
targets+=(fuzz_runtime)  # the run time under sequences of operations, on the headless back end

[ -f build/fuzz/build.ninja ] || cmake --preset fuzz
cmake --build build/fuzz --target "${targets[@]}" -j4

status=0
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target
  mkdir -p "$work" "$artifacts"
  cp -n fuzz/corpus/"$target"/* "$work"/
  echo "== $target: $seconds s"
  # Decoded sizes are capped at 4096 x 4096, so no good input needs more than a few hundred MB.
  if ! build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts"/ "$work"; then
    echo "== $target: FOUND A FAULT, see $artifacts" >&2
    status=1
  fi
done
exit $status
