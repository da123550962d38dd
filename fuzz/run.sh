#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, address and undefined-
# behaviour sanitizers) and runs it from the seed corpus.
#   fuzz/run.sh [SECONDS [LIBFUZZER OPTIONS...]]     (default: 60 seconds)
# Inputs that reach new code are kept in build-fuzz/corpus, outside the
# repository; a failing input is written to build-fuzz/findings/ and the
# script ends with libFuzzer's non-zero status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=$root/build-fuzz

CXX=${CXX:-clang++-14} cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j --target tritree_fuzz >/dev/null
mkdir -p "$build/corpus" "$build/findings"

# The builder's notices would flood the terminal: -close_fd_mask=3 closes
# the target's standard output and error (libFuzzer keeps its own).
"$build/tritree_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -close_fd_mask=3 -print_final_stats=1 -dict="$root/fuzz/tokens.dict" \
  -artifact_prefix="$build/findings/" "$@" "$build/corpus" "$root/fuzz/corpus"
