#!/usr/bin/env bash
# Runs tritree-complete on every NAME.in of a directory of tritree's cases:
# standard error and exit status must be tritree's (NAME.err, NAME.status).
# After a failure standard output must be tritree's too; after a success it
# must hold what tritree printed before its tree, then the matrix's count.
set -u
program=$1 dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 count=0
for input in "$dir"/*.in; do
  name=${input%.in}
  "$program" "$input" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  problem=
  cmp -s "$work/err" "$name.err" || problem+=" stderr"
  [ "$status" = "$(cat "$name.status")" ] || problem+=" status $status"
  if [ "$status" != 0 ]; then
    cmp -s "$work/out" "$name.out" || problem+=" stdout"
  else
    # The tree starts at the first '(' of tritree's output.
    notices=$(grep -bo '(' "$name.out" | head -1 | cut -d: -f1)
    cmp -s -n "$notices" "$work/out" "$name.out" || problem+=" notices"
    taxa=$(tr -s ' \t\r\n\v\f' '\n' <"$input" | grep -m1 .)
    printed=$(tail -c +$((notices + 1)) "$work/out" | head -1)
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
