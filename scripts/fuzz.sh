#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz
# and runs each for a bounded time. Usage: scripts/fuzz.sh [seconds per target, default 30]
# [targets...]. scripts/fuzz-long.sh runs the same targets for longer.
# Exits non-zero when a target crashes or reports an error; the crashing input is kept in
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
targets=(oauth_request_fuzz ai_reply_fuzz invoke_fuzz page_url_fuzz git_status_fuzz plugin_fuzz)
if [ "$#" -gt 0 ]; then targets=("$@"); fi

# The longest input each target is given: AI replies are large, and their nesting is only reached
# with room for many brackets.
max_len() {
  case "$1" in
    ai_reply_fuzz) echo 262144 ;;
    invoke_fuzz) echo 65536 ;;
    *) echo 8192 ;;
  esac
}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRANE_FUZZ=ON -DVELTRANE_WINDOW=OFF -DVELTRANE_WERROR=ON >/dev/null
cmake --build build-fuzz --target veltrane_fuzz_targets

mkdir -p build-fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/${target%_fuzz}"
  corpus="build-fuzz/corpus/${target}"
  log="build-fuzz/${target}.log"
  mkdir -p "$corpus"
  echo "-- ${target}: ${seconds} s"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/fuzz/${target}" -max_total_time="$seconds" -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/${target}-" "$corpus" "$seeds" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    echo "   ${target}: ${runs} runs, ${rate} exec/s"
  else
    echo "   ${target}: FAILED (log: ${log})"
    tail -40 "$log"
    status=1
  fi
done
exit "$status"
