#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (the lines of BUILD/fuzzers.txt: program and seed corpus) for
# SECONDS each. New inputs collect in BUILD/fuzz-corpus/NAME (the seed corpus is only read), crashes,
# leaks and timeouts in BUILD/fuzz-artifacts/. Fails when any target failed.
set -uo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_FOLDER SECONDS}
seconds=${2:-60}
list="$build/fuzzers.txt"
[ -s "$list" ] || { echo "no fuzz targets listed in $list" >&2; exit 2; }

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$build/fuzz-artifacts"
failed=()
while read -r program corpus; do
  name=$(basename "$program")
  mkdir -p "$build/fuzz-corpus/$name"
  echo "== $name: ${seconds} s"
  if ! "$program" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$build/fuzz-corpus/$name" "$corpus" \
      >"$build/fuzz-artifacts/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$build/fuzz-artifacts/$name.log"
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz-artifacts/$name.log" | tr '\n' ' '
    echo
  fi
done <"$list"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (logs and inputs in $build/fuzz-artifacts/)" >&2
  exit 1
fi
echo "every fuzz target ran clean for ${seconds} s"
