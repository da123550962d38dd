#!/usr/bin/env bash
# The programs' default number of threads follows the CPUs the run may
# use: run on one CPU and on two (taskset), each program must write what it
# writes on one thread, byte for byte, with the same messages and status.
#   affinity_test.sh BIN-DIR GENERATE
set -u
bin=$1 generate=$2
command -v taskset >/dev/null || { echo "taskset not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first two CPUs this test may run on, from a list such as 0-3,8.
read -r first second < <(awk '/^Cpus_allowed_list:/ {
  n = split($2, ranges, ",")
  for (r = 1; r <= n && count < 2; r++) {
    m = split(ranges[r], ends, "-"); to = m > 1 ? ends[2] : ends[1]
    for (c = ends[1]; c <= to && count < 2; c++) cpus[++count] = c
  }
  print cpus[1], (count > 1 ? cpus[2] : cpus[1]) }' /proc/self/status)

# A square matrix in a regular file (read on every thread), one with
# missing distances, and replicates of the first as datasets of one file.
"$generate" tree 300 1 >"$work/tree.txt"
"$generate" missing 200 2 >"$work/missing.txt"
for seed in 3 4 5 6; do "$generate" tree 300 "$seed"; done >"$work/replicates.txt"
"$bin/tritree" -q --threads 1 "$work/tree.txt" >"$work/main.nwk"
"$bin/tritree" -q --threads 1 --datasets all "$work/replicates.txt" >"$work/replicates.nwk"

failed=0
# check NAME PROGRAM ARGS...: PROGRAM ARGS on one thread, then with the
# default threads on one CPU and on two.
check() {
  local name=$1
  shift
  "$bin/$1" --threads 1 "${@:2}" >"$work/expected.out" 2>"$work/expected.err"
  local expected=$?
  for cpus in "$first" "$first,$second"; do
    taskset -c "$cpus" "$bin/$1" "${@:2}" >"$work/out" 2>"$work/err"
    local status=$?
    if [ $status -ne $expected ] || ! cmp -s "$work/out" "$work/expected.out" ||
       ! cmp -s "$work/err" "$work/expected.err"; then
      failed=$((failed + 1))
      echo "FAIL $name on CPUs $cpus: status $status, expected $expected"
      head -c 300 "$work/err"
    fi
  done
}
check "the triangle method" tritree -q "$work/tree.txt"
check "neighbor joining" tritree -q --method nj "$work/tree.txt"
check "datasets" tritree -q --datasets all "$work/replicates.txt"
check "replicates" tritree -q "$work/tree.txt" --replicates "$work/replicates.txt"
check "completion" tritree-complete -q "$work/missing.txt"
check "support" tritree-support --tree "$work/main.nwk" --replicates "$work/replicates.nwk"
echo "$failed failures"
[ $failed -eq 0 ]
