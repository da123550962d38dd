#!/usr/bin/env bash
# Runs every NAME.sh of a directory of command lines, each in a fresh empty
# directory with $TRITREE, $COMPLETE (the two programs) and $DATA (the
# directory's data/) set, and compares its standard output, standard error
# and exit status byte for byte with NAME.out, NAME.err and NAME.status.
set -u
programs=$(cd "$1" && pwd) dir=$(cd "$2" && pwd)
export TRITREE=$programs/tritree COMPLETE=$programs/tritree-complete DATA=$dir/data
failed=0 count=0
captured=$(mktemp -d)
trap 'rm -rf "$captured"' EXIT
for script in "$dir"/*.sh; do
  name=${script%.sh}
  work=$(mktemp -d)
  (cd "$work" && bash "$script" >"$captured/out" 2>"$captured/err" </dev/null)
  status=$?
  problem=
  cmp -s "$captured/out" "$name.out" || problem+=" stdout"
  cmp -s "$captured/err" "$name.err" || problem+=" stderr"
  [ "$status" = "$(cat "$name.status")" ] || problem+=" status($status, expected $(cat "$name.status"))"
  if [ -n "$problem" ]; then
    failed=$((failed + 1))
    echo "FAIL ${name##*/}:$problem"
    if [[ $problem == *stdout* ]]; then diff "$name.out" "$captured/out" | head -5; fi
    if [[ $problem == *stderr* ]]; then diff "$name.err" "$captured/err" | head -5; fi
  fi
  rm -rf "$work"
  count=$((count + 1))
done
echo "$count command lines, $failed failures"
[ $failed -eq 0 ]
