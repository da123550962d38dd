#!/usr/bin/env bash
# Runs tritree-complete on every NAME.in of a directory of tritree's cases:
# its exit status must be tritree's (NAME.status), and its messages
# tritree's, but all on standard error, so that standard output holds the
# matrix alone. A build's messages to standard error come before those to
# standard output, after the notices of an averaged matrix, so standard
# error must hold the notices, tritree's standard error, then the rest of
# tritree's standard output when no tree was built.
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
  [ "$status" = "$(cat "$name.status")" ] || problem+=" status $status"
  if [ "$status" != 0 ]; then
    cmp -s "$work/err" <(printf %s "$notices"; cat "$name.err"; tail -c +$((${#notices} + 1)) "$name.out") ||
      problem+=" stderr"
    [ -s "$work/out" ] && problem+=" stdout"
  else
    cmp -s "$work/err" <(printf %s "$notices"; cat "$name.err") || problem+=" stderr"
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
