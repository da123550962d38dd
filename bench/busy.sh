#!/usr/bin/env bash
# Whether threads pay on a machine busy with other work: tritree on a
# complete matrix of TAXA taxa (default 6000) with --threads 1 and
# --threads 2, REPEATS times each (default 3, runs interleaved), first on
# the machine as it is, then beside BUSY CPU-bound loops (default 2) that
# the script starts and kills at the end, also when interrupted. Prints the
# median wall time of each, the ratio of two threads to one, and the load
# average before each part. The goal: busy, two threads within 1.1 times
# one thread; quiet, two threads no slower than one.
#
#   bench/busy.sh
#   BASELINE=/path/to/other/tritree bench/busy.sh    the same runs of another
#                                                    build, side by side
#
# The matrix goes to $TRITREE_BENCH_DATA (default build-bench/data) and is
# deleted after use (about 0.33 GB at 6000 taxa).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}
repeats=${REPEATS:-3}
taxa=${TAXA:-6000}
busy=${BUSY:-2}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j --target tritree generate >/dev/null
mkdir -p "$data"

source "$root/bench/measure.sh"
trap 'stop_loops; rm -f "$data"/busy-*' EXIT
trap 'exit 130' INT TERM

matrix=$data/busy-complete-$taxa.txt
"$build/bench/generate" tree "$taxa" 1 >"$matrix"

programs=("$build/tritree")
names=(tritree)
if [ -n "${BASELINE:-}" ]; then
  programs+=("$BASELINE")
  names+=(baseline)
fi

# Runs every program with 1 and 2 threads, REPEATS rounds, and prints one
# line per program and condition.
measure_all() {
  local condition=$1
  : >"$data/busy-runs"
  for ((r = 0; r < repeats; r++)); do
    for p in "${!programs[@]}"; do
      for threads in 1 2; do
        read -r seconds _ < <(measure "${programs[$p]}" --threads "$threads" "$matrix")
        echo "$p $threads $seconds" >>"$data/busy-runs"
      done
    done
  done
  for p in "${!programs[@]}"; do
    one=$(awk -v p="$p" '$1 == p && $2 == 1 { print $3 }' "$data/busy-runs" | median)
    two=$(awk -v p="$p" '$1 == p && $2 == 2 { print $3 }' "$data/busy-runs" | median)
    runs1=$(awk -v p="$p" '$1 == p && $2 == 1 { printf "%s ", $3 }' "$data/busy-runs")
    runs2=$(awk -v p="$p" '$1 == p && $2 == 2 { printf "%s ", $3 }' "$data/busy-runs")
    printf '%-6s %-9s %8.2f %8.2f %6.2f   %s| %s\n' "$condition" "${names[$p]}" "$one" "$two" \
      "$(awk -v a="$one" -v b="$two" 'BEGIN { print b / a }')" "$runs1" "$runs2"
  done
}


echo "complete matrix of $taxa taxa, medians of $repeats runs, $(nproc) cores"
printf '%-6s %-9s %8s %8s %6s   %s\n' state program 1_thr_s 2_thr_s 2/1 'runs (1 thread | 2 threads)'
measure_quiet_then_busy "$busy"
echo "load average at the end: $(loadavg)"
