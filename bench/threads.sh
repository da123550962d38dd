#!/usr/bin/env bash
# What a user pays for each number of threads: tritree with --threads 1, 2,
# 4, 8, ... and the CPUs the run may use (nproc), on a complete matrix of
# TAXA taxa (default 6000), with the triangle method (the default) and with
# --method nj, REPEATS times each (default 3, every run of a round before
# the next round), first on the machine as it is, then beside BUSY CPU-bound
# loops (default half of nproc) that the script starts and kills at the
# end, also when interrupted. Prints for each the median wall time and
# processor time (user and system, every thread's) of this build and of a
# yardstick build side by side, and the parse floor: the same file read as
# tritree reads it on as many threads, nothing built (bench/read_only.cpp).
# Then how many threads the default starts under taskset on 4 CPUs.
#
#   bench/threads.sh
#   TAXA=1500 REPEATS=1 bench/threads.sh        a short run
#   YARDSTICK_REV=446b74a bench/threads.sh      another revision as yardstick
#   YARDSTICK=/path/to/other/tritree bench/threads.sh
#
# The yardstick is the program at git revision YARDSTICK_REV (default
# e17d6fb, the release before the default thread count followed the CPUs
# the run may use), its files taken with git archive into
# build-bench/yardstick-REV/ and built there once, then reused; or the
# program YARDSTICK. JOBS (default nproc) sets the jobs of the builds.
#
# The matrix goes to $TRITREE_BENCH_DATA (default build-bench/data) and is
# deleted after use (about 0.33 GB at 6000 taxa).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=${TRITREE_BENCH_DATA:-$build/data}
repeats=${REPEATS:-3}
taxa=${TAXA:-6000}
cpus=$(nproc)
busy=${BUSY:-$((cpus / 2))}
jobs=${JOBS:-$cpus}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tritree generate read_only >/dev/null

if [ -n "${YARDSTICK:-}" ]; then
  yardstick=$YARDSTICK
  yardstick_name=$YARDSTICK
else
  rev=$(git -C "$root" rev-parse --verify --short "${YARDSTICK_REV:-e17d6fb}^{commit}")
  place=$build/yardstick-$rev
  if [ ! -x "$place/build/tritree" ]; then
    rm -rf "$place"
    mkdir -p "$place/src"
    git -C "$root" archive "$rev" | tar -x -C "$place/src"
    cmake -S "$place/src" -B "$place/build" -DCMAKE_BUILD_TYPE=Release -DTRITREE_TESTS=OFF \
      -DTRITREE_BENCHMARKS=OFF >/dev/null
    cmake --build "$place/build" -j "$jobs" --target tritree >/dev/null
  fi
  yardstick=$place/build/tritree
  yardstick_name="revision $rev"
fi
mkdir -p "$data"

source "$root/bench/measure.sh"
trap 'stop_loops; rm -f "$data"/threads-* "$data/bench-time"' EXIT
trap 'exit 130' INT TERM

matrix=$data/threads-complete-$taxa.txt
"$build/bench/generate" tree "$taxa" 1 >"$matrix"

steps=()
for ((t = 1; t < cpus; t *= 2)); do steps+=("$t"); done
steps+=("$cpus")

programs=("$build/tritree" "$yardstick")
methods=(triangle nj)

# Every thread count of every program and method, and the parse floor,
# once a round for REPEATS rounds; then one line per thread count.
measure_all() {
  local condition=$1 runs=$data/threads-runs
  : >"$runs"
  for ((r = 0; r < repeats; r++)); do
    for t in "${steps[@]}"; do
      for p in "${!programs[@]}"; do
        for m in "${methods[@]}"; do
          local method=()
          [ "$m" = triangle ] || method=(--method "$m")
          read -r wall cpu _ < <(measure_cpu "${programs[$p]}" --threads "$t" "${method[@]}" "$matrix")
          [ -n "$wall" ] || exit 1
          echo "$p $m $t $wall $cpu" >>"$runs"
        done
      done
      read -r wall cpu _ < <(measure_cpu "$build/bench/read_only" "$matrix" "$t")
      [ -n "$wall" ] || exit 1
      echo "floor read $t $wall $cpu" >>"$runs"
    done
  done
  # cell P M T: the median wall and processor seconds of those runs.
  cell() {
    local wall cpu
    wall=$(awk -v p="$1" -v m="$2" -v t="$3" '$1 == p && $2 == m && $3 == t { print $4 }' "$runs" | median)
    cpu=$(awk -v p="$1" -v m="$2" -v t="$3" '$1 == p && $2 == m && $3 == t { print $5 }' "$runs" | median)
    printf '%7.2f %6.2f' "$wall" "$cpu"
  }
  for t in "${steps[@]}"; do
    printf '%-6s %7s   %s | %s   %s | %s   %s\n' "$condition" "$t" "$(cell 0 triangle "$t")" \
      "$(cell 1 triangle "$t")" "$(cell 0 nj "$t")" "$(cell 1 nj "$t")" "$(cell floor read "$t")"
  done
}

# The most threads seen in the process of a command while it runs
# (/proc/PID/status, every 10 ms).
peak_threads() {
  "$@" >/dev/null 2>&1 &
  local pid=$! peak=0 now
  while now=$(awk '/^State:/ { zombie = $2 == "Z" } /^Threads:/ { n = $2 }
                   END { if (!zombie && n) print n }' "/proc/$pid/status" 2>/dev/null) && [ -n "$now" ]; do
    if ((now > peak)); then peak=$now; fi
    sleep 0.01
  done
  wait "$pid" || true
  echo "$peak"
}


echo "complete matrix of $taxa taxa ($(awk -v b="$(stat -c %s "$matrix")" 'BEGIN { printf "%.0f", b / 1e6 }') MB)," \
  "medians of $repeats runs; $cpus CPUs usable of $(nproc --all); yardstick: $yardstick_name"
echo "wall and processor (user + system) seconds; read: the same file read on as many threads, nothing built"
printf '%-6s %7s   %14s | %14s   %14s | %14s   %14s\n' '' '' 'triangle' 'yardstick' 'nj' 'yardstick' 'parse floor'
printf '%-6s %7s   %7s %6s | %7s %6s   %7s %6s | %7s %6s   %7s %6s\n' state threads \
  wall cpu wall cpu wall cpu wall cpu wall cpu
measure_quiet_then_busy "$busy"

# The first four CPUs this run may use, as a list for taskset.
four=$(awk '/^Cpus_allowed_list:/ {
  n = split($2, ranges, ",")
  for (r = 1; r <= n && count < 4; r++) {
    m = split(ranges[r], ends, "-"); to = m > 1 ? ends[2] : ends[1]
    for (c = ends[1]; c <= to && count < 4; c++) list = list (count++ ? "," : "") c
  }
  print list }' /proc/self/status)
echo "threads of the default run under taskset -c $four: this build $(peak_threads taskset -c "$four" \
  "$build/tritree" "$matrix"), yardstick $(peak_threads taskset -c "$four" "$yardstick" "$matrix")"
echo "load average at the end: $(loadavg)"
