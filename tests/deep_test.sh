#!/usr/bin/env bash
# A caterpillar: every taxon hangs one step further along a path
# (d(i, j) = 2 + |i - j|), so that each insertion splits the newest edge
# and the tree is as deep as it has taxa. The run gets a small stack, on
# which any walk over the tree that recursed once per level would
# overflow long before the last level.
#   deep_test.sh PROGRAM [TAXA]
# The input grows as n^2, which sets the default size: a few seconds.
set -u
program=$1 taxa=${2:-1000}
stack_kb=32  # what the program needs to start, twice over
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$taxa" -v prefix=t -f "$(dirname "$0")/data/caterpillar.awk" >"$work/in"

# The tree nests one group per taxon from the third to the last but one.
awk -v n="$taxa" 'BEGIN {
  printf "(t1:2.00000,t2:1.00000,"
  for (k = 3; k < n; k++) printf "(t%d:1.00000,", k
  printf "t%d:2.00000", n
  for (k = 3; k < n; k++) printf "):1.00000"
  print ");"
}' >"$work/expected"

(ulimit -s $stack_kb && exec "$program" "$work/in") >"$work/out" 2>"$work/err"
status=$?
if [ $status -ne 0 ] || [ -s "$work/err" ] || ! cmp -s "$work/out" "$work/expected"; then
  echo "FAIL: a caterpillar of $taxa taxa on a $stack_kb KB stack: status $status"
  head -c 300 "$work/err"
  exit 1
fi

# Rooted above t1, the tree hangs from the middle of t1's branch; rooted at
# its midpoint, it gives one line too.
awk -v n="$taxa" 'BEGIN {
  printf "((t2:1.00000,"
  for (k = 3; k < n; k++) printf "(t%d:1.00000,", k
  printf "t%d:2.00000", n
  for (k = 3; k < n; k++) printf "):1.00000"
  print "):1.00000,t1:1.00000);"
}' >"$work/expected"
(ulimit -s $stack_kb && exec "$program" --root outgroup:t1 "$work/in") >"$work/out" 2>"$work/err"
status=$?
if [ $status -ne 0 ] || [ -s "$work/err" ] || ! cmp -s "$work/out" "$work/expected"; then
  echo "FAIL: a caterpillar of $taxa taxa rooted above t1 on a $stack_kb KB stack: status $status"
  head -c 300 "$work/err"
  exit 1
fi
(ulimit -s $stack_kb && exec "$program" --root midpoint "$work/in") >"$work/out" 2>"$work/err"
status=$?
if [ $status -ne 0 ] || [ -s "$work/err" ] || [ "$(wc -l <"$work/out")" -ne 1 ]; then
  echo "FAIL: a caterpillar of $taxa taxa rooted at its midpoint on a $stack_kb KB stack: status $status"
  head -c 300 "$work/err"
  exit 1
fi
echo "a caterpillar of $taxa taxa: passed"
