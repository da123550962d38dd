#!/usr/bin/env bash
# The Snakemake workflow (workflow/) on this machine against one process:
# REPLICATES replicate matrices of TAXA taxa (one plain file, as dnadist
# writes them), their trees and the supported main tree, built by
#   snakemake --cores CORES (jobs of one thread, shards of SHARD datasets)
# beside the yardstick, in the same run:
#   tritree --replicates --threads CORES
# Both write the same tree (checked). Also the cost of the datasets that a
# shard reads and does not build (tritree --datasets FROM-TO): the last
# dataset alone against all of them before it.
#
#   bench/workflow.sh [REPLICATES [TAXA [CORES [SHARD [METHOD]]]]]
#       (defaults 200, 2000, 4, 25, triangle)
#
# Matrices go to $TRITREE_BENCH_DATA (default build-bench/data) and are
# deleted afterwards: the defaults take about 7.5 GB while they run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}/workflow
replicates=${1:-200} taxa=${2:-2000} cores=${3:-4} shard=${4:-25} method=${5:-triangle}
command -v snakemake >/dev/null || { echo "snakemake is not installed" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j4 >/dev/null
rm -rf "$data"
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# The main matrix, and replicates drawn from the generator with other seeds
# (for the time of the builds; their support means nothing).
"$build/bench/generate" tree "$taxa" 1 >"$data/main.txt"
for ((k = 1; k <= replicates; k++)); do "$build/bench/generate" tree "$taxa" $((k + 1)); done >"$data/reps.txt"
echo "$replicates replicates of $taxa taxa, $(du -m "$data/reps.txt" | cut -f1) MB; method $method;" \
  "$cores cores; $(nproc) on the machine, load $(load) before"

cat >"$data/config.yaml" <<CONFIG
matrix: $data/main.txt
replicates: $data/reps.txt
datasets: $replicates
shard_size: $shard
threads: 1
method: $method
tritree: $build/tritree
tritree_support: $build/tritree-support
outdir: $data/results
CONFIG
one=$(seconds "$build/tritree" --replicates "$data/reps.txt" --method "$method" --threads "$cores" -q \
  -o "$data/one.nwk" "$data/main.txt")
echo "  tritree --replicates --threads $cores:             $one s (load $(load))"
flow=$(cd "$data" && seconds snakemake -s "$root/workflow/Snakefile" --configfile config.yaml --cores "$cores" -q)
echo "  snakemake --cores $cores, shards of $shard, 1 thread each: $flow s (load $(load))"
cmp -s "$data/one.nwk" "$data/results/supported.nwk" && echo "  the same supported tree" ||
  { echo "  the supported trees differ" >&2; exit 1; }

last=$(seconds "$build/tritree" --method "$method" --threads 1 -q --datasets "$replicates-$replicates" "$data/reps.txt")
only=$(seconds "$build/tritree" --method "$method" --threads 1 -q "$data/main.txt")
echo "  --datasets $replicates-$replicates on one thread: $last s, of which building one dataset: $only s" \
  "(the $((replicates - 1)) before it read and dropped)"
