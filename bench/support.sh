#!/usr/bin/env bash
# Builds in Release and measures tritree-support on replicate trees near a
# random main tree (bench/replicate_trees: subtree prune-and-regraft moves,
# every tenth replicate missing 5% of the taxa), already built and written:
# wall time and peak memory (/usr/bin/time -v) of FBP and TBE, beside the
# yardstick, the same trees read and written back by the library
# (bench/newick_cat), run side by side REPEATS times (default 3); medians.
#
#   bench/support.sh                     10,000 taxa x 100 replicates and
#                                        1,000 taxa x 1,000 replicates
#   THREADS=1 REPEATS=5 bench/support.sh
#
# Goals: at 10,000 x 100, FBP at most 2 s, TBE at most 30 s, peak memory at
# most the trees' text plus 64 MB; at 1,000 x 1,000 both below 10 s.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}
repeats=${REPEATS:-3}
threads=${THREADS:-$(nproc)}
metrics=${METRICS:-fbp tbe}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target tritree-support replicate_trees newick_cat >/dev/null
mkdir -p "$data"
trap 'rm -f "$data"/bench-*' EXIT

source "$root/bench/measure.sh"

echo "threads: $threads"
printf '%-6s %-5s %-6s %7s | %9s %9s | %9s %9s | %6s\n' n reps metric MB support_s peak_MB yardstk_s peak_MB ratio
for setup in "10000 100 50" "1000 1000 20"; do
  read -r n reps moves <<<"$setup"
  main=$data/bench-main.nwk trees=$data/bench-trees.nwk
  "$build/bench/replicate_trees" "$n" "$reps" "$moves" 1 "$main" "$trees" 0.05
  mb=$(du -m "$trees" | cut -f1)
  for metric in $metrics; do
    : >"$data/bench-runs"
    for ((r = 0; r < repeats; r++)); do
      read -r ys ykb < <(measure "$build/bench/newick_cat" "$main" "$trees")
      read -r ss skb < <(measure "$build/tritree-support" --threads "$threads" --metric "$metric" \
                           --tree "$main" --replicates "$trees")
      echo "$ss $skb $ys $ykb" >>"$data/bench-runs"
    done
    s=$(cut -d' ' -f1 "$data/bench-runs" | median)
    smb=$(cut -d' ' -f2 "$data/bench-runs" | median | awk '{ printf "%.0f", $1 / 1024 }')
    y=$(cut -d' ' -f3 "$data/bench-runs" | median)
    ymb=$(cut -d' ' -f4 "$data/bench-runs" | median | awk '{ printf "%.0f", $1 / 1024 }')
    ratio=$(awk -v s="$s" -v y="$y" 'BEGIN { printf "%.2f", (y > 0 ? s / y : 0) }')
    printf '%-6s %-5s %-6s %7s | %9s %9s | %9s %9s | %6s\n' "$n" "$reps" "$metric" "$mb" "$s" "$smb" "$y" "$ymb" "$ratio"
  done
done
