# Shared by the benchmark scripts; needs $data, a folder for scratch files.

# Prints "seconds kilobytes" for one run of a command, its output discarded.
measure() {
  /usr/bin/time -v "$@" 2>"$data/bench-time" >/dev/null || { cat "$data/bench-time" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = p[n] + (n > 1 ? 60 * p[n-1] : 0) + (n > 2 ? 3600 * p[n-2] : 0) }
              /Maximum resident/ { kb = $2 } END { printf "%.2f %d\n", s, kb }' "$data/bench-time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
