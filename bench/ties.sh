#!/usr/bin/env bash
# Builds in Release and times the joining methods on tied matrices against
# their own time on a complete matrix without ties of the same size, side by
# side in one run: the median wall time of REPEATS runs (default 3) of
# `tritree --method M` on
#   - IDENTICAL_TAXA (default 5000) identical taxa (every distance 0) and a
#     tree metric with noise (kind tree) of as many taxa;
#   - HALF_TAXA (default 10000) taxa, half of them in groups of 1 to 50
#     identical ones (kind halfdup), and kind tree of as many taxa.
# The ratio is the tied matrix's time over the tree's. Last, the same for a
# matrix with a tenth of its distances missing (kind missing, HALF_TAXA
# taxa), which takes the other branch of the pair search: there the column
# to read is the old build's time. With OLD set to
# another build's tritree (an earlier commit, say), its times on the same
# matrices follow, each run cut off after OLD_LIMIT seconds (default 400)
# and reported as "> limit".
#
#   bench/ties.sh
#   OLD=/tmp/old-build/tritree METHODS="nj bionj" bench/ties.sh
#
# Matrices go to $TRITREE_BENCH_DATA (default build-bench/data) and are
# deleted after use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}
repeats=${REPEATS:-3}
methods=${METHODS:-nj bionj mvr mvr-fill}
identical=${IDENTICAL_TAXA:-5000}
half=${HALF_TAXA:-10000}
old=${OLD:-}
limit=${OLD_LIMIT:-400}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j4 >/dev/null
mkdir -p "$data"
trap 'rm -f "$data"/bench-*' EXIT
source "$root/bench/measure.sh"

# The median seconds of $repeats runs, or "> limit" when one is cut off
# (or fails).
seconds() {
  : >"$data/bench-runs"
  for ((r = 0; r < repeats; r++)); do
    if ! /usr/bin/time -f %e -o "$data/bench-time" timeout "$limit" "$@" >/dev/null 2>&1; then
      echo "> $limit"
      return
    fi
    tail -n 1 "$data/bench-time" >>"$data/bench-runs"
  done
  median <"$data/bench-runs"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ />/ || b ~ />/) print "-"; else printf "%.2f", a / b }'; }

printf '%-6s %-9s %-8s | %9s %9s %6s' n kind method kind_s tree_s ratio
[[ -n $old ]] && printf ' | %9s %9s %6s' old_kind old_tree ratio
printf '\n'
for shape in "identical $identical" "halfdup $half" "missing $half"; do
  read -r kind n <<<"$shape"
  "$build/bench/generate" "$kind" "$n" 1 >"$data/bench-tied.txt"
  "$build/bench/generate" tree "$n" 1 >"$data/bench-tree.txt"
  for method in $methods; do
    tied=$(seconds "$build/tritree" --method "$method" "$data/bench-tied.txt")
    tree=$(seconds "$build/tritree" --method "$method" "$data/bench-tree.txt")
    printf '%-6s %-9s %-8s | %9s %9s %6s' "$n" "$kind" "$method" "$tied" "$tree" "$(ratio "$tied" "$tree")"
    if [[ -n $old ]]; then
      oldTied=$(seconds "$old" --method "$method" "$data/bench-tied.txt")
      oldTree=$(seconds "$old" --method "$method" "$data/bench-tree.txt")
      printf ' | %9s %9s %6s' "$oldTied" "$oldTree" "$(ratio "$oldTied" "$oldTree")"
    fi
    printf '\n'
  done
  rm -f "$data/bench-tied.txt" "$data/bench-tree.txt"
done
