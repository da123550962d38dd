# Shared by the benchmark scripts; needs $data, a folder for scratch files.

# Runs a command under /usr/bin/time -v, its output discarded, and prints
# the fields asked for of its report: wall (seconds), cpu (user and system
# seconds) and kb (peak resident memory).
timed_fields() {
  local fields=$1
  shift
  /usr/bin/time -v "$@" 2>"$data/bench-time" >/dev/null || { cat "$data/bench-time" >&2; exit 1; }
  awk -F': ' -v fields="$fields" '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); v["wall"] = sprintf("%.2f", p[n] + (n > 1 ? 60 * p[n-1] : 0) + (n > 2 ? 3600 * p[n-2] : 0)) }
    /User time \(seconds\)/ { user = $2 }
    /System time \(seconds\)/ { sys = $2 }
    /Maximum resident/ { v["kb"] = sprintf("%d", $2) }
    END { v["cpu"] = sprintf("%.2f", user + sys); n = split(fields, f, " ")
          for (i = 1; i <= n; i++) printf "%s%s", v[f[i]], (i < n ? " " : "\n") }' "$data/bench-time"
}

# Prints "seconds kilobytes" for one run of a command, its output discarded.
measure() { timed_fields "wall kb" "$@"; }

# Prints "seconds cpu_seconds kilobytes": wall time, processor time (user
# and system, of every thread) and peak memory.
measure_cpu() { timed_fields "wall cpu kb" "$@"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The load averages of the last 1, 5 and 15 minutes.
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# Busy loops beside a measurement: start_loops N starts N CPU-bound loops,
# stop_loops kills them. A script sets its exit trap to call stop_loops,
# so that an interrupted run leaves none behind.
loops=()
start_loops() {
  for ((k = 0; k < $1; k++)); do
    bash -c 'while :; do :; done' &
    loops+=($!)
  done
}
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}

# Runs the script's measure_all quiet, then measure_all busy beside N busy
# loops, each after the load averages.
measure_quiet_then_busy() {
  echo "load average before the quiet runs: $(loadavg)"
  measure_all quiet
  start_loops "$1"
  sleep 2
  echo "load average with $1 busy loops started: $(loadavg)"
  measure_all busy
  stop_loops
}
