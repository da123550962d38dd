#!/usr/bin/env bash
# Builds in Release and times the tree-building methods on generated
# matrices: for each size and kind, the median wall time and peak memory of
# REPEATS runs (default 3) of `tritree --method M` for every method in
# METHODS, and on complete matrices (kind tree) of clearcut's relaxed
# neighbor joining and quicktree where they are installed.
#
#   bench/methods.sh                        2000 and 10000 taxa, kinds tree and missing
#   KINDS=tree METHODS=nj bench/methods.sh 8000
#
# Matrices go to $TRITREE_BENCH_DATA (default build-bench/data) and are
# deleted after use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}
repeats=${REPEATS:-3}
kinds=${KINDS:-tree missing}
methods=${METHODS:-triangle nj bionj mvr mvr-fill}
sizes=${*:-2000 10000}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j >/dev/null
mkdir -p "$data"
trap 'rm -f "$data"/bench-*' EXIT
source "$root/bench/measure.sh"

# One line of medians for a command run $repeats times.
report() {
  local label=$1
  shift
  : >"$data/bench-runs"
  for ((r = 0; r < repeats; r++)); do measure "$@" >>"$data/bench-runs"; done
  printf '%-6s %-8s %-10s %9.2f %9.0f\n' "$n" "$kind" "$label" \
    "$(awk '{ print $1 }' "$data/bench-runs" | median)" \
    "$(awk '{ print $2 / 1024 }' "$data/bench-runs" | median)"
}

printf '%-6s %-8s %-10s %9s %9s\n' n kind method seconds peak_MB
for n in $sizes; do
  for kind in $kinds; do
    matrix=$data/bench-$kind-$n.txt
    "$build/bench/generate" "$kind" "$n" 1 >"$matrix"
    for method in $methods; do report "$method" "$build/tritree" --method "$method" "$matrix"; done
    if [[ $kind == tree ]]; then
      # A peer that refuses the matrix is reported, and the run goes on.
      for peer in "clearcut --in=$matrix --out=/dev/null" "quicktree -in m -out t $matrix"; do
        name=${peer%% *}
        if command -v "$name" >/dev/null; then
          # shellcheck disable=SC2086
          (report "$name" $peer) 2>/dev/null || printf '%-6s %-8s %-10s %9s\n' "$n" "$kind" "$name" refused
        fi
      done
    fi
    rm -f "$matrix"
  done
done
