#!/usr/bin/env bash
# The cases of a directory read as datasets: each case alone with
# --datasets all --threads 2, and all of them in one file, in parallel,
# which must give each case's output in order.
set -u -o pipefail
program=$1 dir=$2
here=$(cd "$(dirname "$0")" && pwd)
cases=$(mktemp -d)
trap 'rm -rf "$cases"' EXIT
python3 "$here/matrix_only.py" "$dir" "$cases" || exit 1
failed=0
bash "$here/run_cases.sh" "$program" "$cases" --datasets all --threads 2 | tail -3 || failed=1
bash "$here/run_concatenated.sh" "$program" "$cases" || failed=1
[ $failed -eq 0 ]
