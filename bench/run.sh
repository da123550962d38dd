#!/usr/bin/env bash
# Builds in Release and measures the program against the yardstick reader on
# generated matrices: for each size and kind, wall time and peak memory
# (from /usr/bin/time -v) of both, run side by side REPEATS times (default
# 3), with medians and the median ratio of the program's time to the
# yardstick's. Then checks that the tree of an exact tree metric of 10,000
# taxa (EXACT_TAXA) reproduces every distance.
#
#   bench/run.sh                   sizes 2000 5000 10000, every kind
#   bench/run.sh 20000             other sizes
#   KINDS="tree missing" REPEATS=5 bench/run.sh 10000
#
# Matrices go to $TRITREE_BENCH_DATA (default build-bench/data) and are
# deleted after use: 10,000 taxa take about 0.9 GB, 20,000 about 3.6 GB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}
repeats=${REPEATS:-3}
kinds=${KINDS:-tree missing blocks ties equal groups groupnoise groupties groupblocks}
sizes=${*:-2000 5000 10000}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j >/dev/null
mkdir -p "$data"
trap 'rm -f "$data"/bench-*' EXIT

source "$root/bench/measure.sh"

printf '%-6s %-8s %7s | %9s %9s | %9s %9s | %6s\n' n kind MB tritree_s peak_MB yardstk_s peak_MB ratio
for n in $sizes; do
  for kind in $kinds; do
    matrix=$data/bench-$kind-$n.txt
    "$build/bench/generate" "$kind" "$n" 1 >"$matrix"
    : >"$data/bench-runs"
    for ((r = 0; r < repeats; r++)); do
      read -r ys ykb < <(measure "$build/bench/yardstick" "$matrix")
      read -r ts tkb < <(measure "$build/tritree" "$matrix")
      echo "$ts $tkb $ys $ykb" >>"$data/bench-runs"
    done
    col() { awk -v c="$1" '{ print $c }' "$data/bench-runs" | median; }
    ratio=$(awk '{ print $1 / $3 }' "$data/bench-runs" | median)
    printf '%-6s %-8s %7.0f | %9.2f %9.0f | %9.2f %9.0f | %6.2f\n' "$n" "$kind" \
      "$(awk -v b="$(stat -c %s "$matrix")" 'BEGIN { print b / 1e6 }')" \
      "$(col 1)" "$(awk -v k="$(col 2)" 'BEGIN { print k / 1024 }')" \
      "$(col 3)" "$(awk -v k="$(col 4)" 'BEGIN { print k / 1024 }')" "$ratio"
    rm -f "$matrix"
  done
done

matrix=$data/bench-exact.txt
"$build/bench/generate" exact "${EXACT_TAXA:-10000}" 1 >"$matrix"
"$build/tritree" "$matrix" >"$data/bench-exact.tree"
start=$(date +%s%N)
"$build/bench/check_tree_metric" "$matrix" "$data/bench-exact.tree"
echo "exact tree metric check of ${EXACT_TAXA:-10000} taxa: $((($(date +%s%N) - start) / 1000000)) ms"
