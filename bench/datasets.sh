#!/usr/bin/env bash
# Many datasets in one compressed file, as bootstrap replicates come: wall
# time of tritree --datasets all on one and on two threads, against a shell
# loop of single runs over the same matrices as separate plain files; then
# reading one large matrix gzip-compressed against the plain file.
#
#   bench/datasets.sh [DATASETS [TAXA [LARGE]]]    (defaults 200, 1000, 10000)
#
# Matrices go to $TRITREE_BENCH_DATA (default build-bench/data) and are
# deleted afterwards: the defaults take about 2.5 GB while they run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}/datasets
datasets=${1:-200} taxa=${2:-1000} large=${3:-10000}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j >/dev/null
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

for ((k = 1; k <= datasets; k++)); do "$build/bench/generate" tree "$taxa" "$k" >"$data/m$k.txt"; done
for ((k = 1; k <= datasets; k++)); do cat "$data/m$k.txt"; done | gzip >"$data/all.txt.gz"
echo "$datasets matrices of $taxa taxa: $(du -m "$data/all.txt.gz" | cut -f1) MB compressed"
echo "  --datasets all --threads 1: $(seconds "$build/tritree" --datasets all --threads 1 "$data/all.txt.gz") s"
echo "  --datasets all --threads 2: $(seconds "$build/tritree" --datasets all --threads 2 "$data/all.txt.gz") s"
loop() { for ((k = 1; k <= datasets; k++)); do "$build/tritree" "$data/m$k.txt"; done; }
echo "  shell loop of single runs:  $(seconds bash -c "$(declare -f loop); datasets=$datasets build=$build data=$data; loop") s"
rm -f "$data"/m*.txt "$data/all.txt.gz"

"$build/bench/generate" tree "$large" 1 >"$data/large.txt"
gzip -c "$data/large.txt" >"$data/large.txt.gz"
echo "one matrix of $large taxa: $(du -m "$data/large.txt" | cut -f1) MB plain, $(du -m "$data/large.txt.gz" | cut -f1) MB gzip"
echo "  plain: $(seconds "$build/tritree" "$data/large.txt") s"
echo "  gzip:  $(seconds "$build/tritree" "$data/large.txt.gz") s"
echo "  yardstick (plain, reading only): $(seconds "$build/bench/yardstick" "$data/large.txt") s"
