#!/usr/bin/env bash
# Reads every NAME.in of a directory as one file of datasets, in parallel:
# standard output and standard error must be the cases' NAME.out and
# NAME.err one after another, in order, and the exit status 0 only when
# every case's is.
set -u
program=$1 dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for input in "$dir"/*.in; do
  name=${input%.in}
  cat "$input" >>"$work/all.in"
  cat "$name.out" >>"$work/expected.out"
  cat "$name.err" >>"$work/expected.err"
  [ "$(cat "$name.status")" = 0 ] || status=1
done
"$program" --datasets all --threads 2 "$work/all.in" >"$work/out" 2>"$work/err"
got=$?
failed=0
cmp -s "$work/out" "$work/expected.out" || { echo "FAIL stdout"; diff "$work/expected.out" "$work/out" | head -5; failed=1; }
cmp -s "$work/err" "$work/expected.err" || { echo "FAIL stderr"; diff "$work/expected.err" "$work/err" | head -5; failed=1; }
[ "$got" = "$status" ] || { echo "FAIL status $got, expected $status"; failed=1; }
[ $failed -eq 0 ] && echo "$(ls "$dir"/*.in | wc -l) datasets in one file, in order"
[ $failed -eq 0 ]
