#!/usr/bin/env bash
# Runs tritree-complete on every NAME.in of a directory of tritree's cases:
# its exit status must be tritree's (NAME.status), and its messages
# tritree's, except that the notices of an averaged matrix go to standard
# error ahead of the rest, so that standard output holds the matrix alone:
# after a failure, tritree's standard output without the notices; after a
# success, the matrix, starting with its count.
set -u
program=$1 dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 count=0
averaged=$'The matrix is not symmetric\n The matrix  is not symmetric.\n '
for input in "$dir"/*.in; do
  name=${input%.in}
  "$program" "$input" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  problem=
  notices=
  if [ "$(head -c ${#averaged} "$name.out")" = "$averaged" ]; then notices=$averaged; fi
  cmp -s "$work/err" <(printf %s "$notices"; cat "$name.err") || problem+=" stderr"
  [ "$status" = "$(cat "$name.status")" ] || problem+=" status $status"
  if [ "$status" != 0 ]; then
    cmp -s "$work/out" <(tail -c +$((${#notices} + 1)) "$name.out") || problem+=" stdout"
  else
    taxa=$(tr -s ' \t\r\n\v\f' '\n' <"$input" | grep -m1 .)
    printed=$(head -1 "$work/out")
    [ "$printed" -eq "$taxa" ] 2>/dev/null || problem+=" count"
  fi
  if [ -n "$problem" ]; then
    failed=$((failed + 1))
    echo "FAIL ${name##*/}:$problem"
  fi
  count=$((count + 1))
done
echo "$count cases, $failed failures"
[ $failed -eq 0 ]
