#!/usr/bin/env bash
# Runs the program on every NAME.in of a directory, once with the file as its
# argument and once on standard input, with any further arguments given
# here before them, and compares standard output, standard error and exit
# status byte for byte with NAME.out, NAME.err and NAME.status.
set -u
program=$1 dir=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 count=0
for input in "$dir"/*.in; do
  name=${input%.in}
  expected_status=$(cat "$name.status")
  for mode in argument stdin; do
    if [ $mode = argument ]; then
      "$program" "$@" "$input" >"$work/out" 2>"$work/err" </dev/null
    else
      "$program" "$@" <"$input" >"$work/out" 2>"$work/err"
    fi
    status=$?
    problem=
    cmp -s "$work/out" "$name.out" || problem+=" stdout"
    cmp -s "$work/err" "$name.err" || problem+=" stderr"
    [ "$status" = "$expected_status" ] || problem+=" status($status, expected $expected_status)"
    if [ -n "$problem" ]; then
      failed=$((failed + 1))
      echo "FAIL ${name##*/} ($mode):$problem"
      if [[ $problem == *stdout* ]]; then diff <(head -c 2000 "$name.out") <(head -c 2000 "$work/out") | head -5; fi
      if [[ $problem == *stderr* ]]; then diff "$name.err" "$work/err" | head -5; fi
    fi
  done
  count=$((count + 1))
done
echo "$count cases, $failed failures"
[ $failed -eq 0 ]
