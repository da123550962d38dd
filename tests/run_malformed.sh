#!/usr/bin/env bash
# Every NAME.in of a directory must be refused: exit status 1, nothing on
# standard output, exactly one line on standard error.
set -u
program=$1 dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 count=0
for input in "$dir"/*.in; do
  "$program" "$input" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  lines=$(wc -l <"$work/err")
  if [ $status -ne 1 ] || [ -s "$work/out" ] || [ "$lines" -ne 1 ] || [ "$(wc -c <"$work/err")" -lt 10 ]; then
    failed=$((failed + 1))
    echo "FAIL ${input##*/}: status $status, stdout $(wc -c <"$work/out") bytes, stderr:"
    head -c 300 "$work/err"
  fi
  count=$((count + 1))
done
echo "$count inputs, $failed failures"
[ $failed -eq 0 ]
