#!/usr/bin/env bash
# The same matrix written in every layout, and compressed, must give the
# same tree as the square text.
set -u
tritree=$1 generate=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
"$generate" missing 60 7 >"$work/square.txt"
"$tritree" "$work/square.txt" >"$work/expected" || { echo "FAIL the square matrix gives no tree"; exit 1; }

# layout FILE FIRST LAST PAD: each record's name, padded to 10 columns when
# PAD is set, and its distances from column FIRST to LAST (counted from 1,
# as offsets from the record's own number: "i-1" is the column before it).
layout() {
  awk -v first="$2" -v last="$3" -v pad="$4" '
    NR == 1 { n = $1; print; next }
    { i = NR - 1; from = eval(first, i, n); to = eval(last, i, n)
      line = pad ? sprintf("%-10s", $1) : $1
      for (j = from; j <= to; j++) line = line " " $(j + 1)
      print line }
    function eval(e, i, n) { return e == "n" ? n : e == "i" ? i : e == "i-1" ? i - 1 : e == "i+1" ? i + 1 : e }
  ' "$work/square.txt" >"$work/$1"
}
layout lower.txt 1 i-1 ""
layout lower_diagonal.txt 1 i ""
layout upper.txt i+1 n ""
layout upper_diagonal.txt i n ""
layout strict.txt 1 n 1

check() {
  if ! cmp -s <("$tritree" "$@" 2>&1) "$work/expected"; then
    failed=$((failed + 1))
    echo "FAIL $*"
  fi
}
check --format lower "$work/lower.txt"
check --format lower "$work/lower_diagonal.txt"
check --format upper "$work/upper.txt"
check --format upper "$work/upper_diagonal.txt"
check --format strict "$work/strict.txt"
check --format square "$work/square.txt"
gzip -c "$work/square.txt" >"$work/square.txt.gz" && check "$work/square.txt.gz"
gzip -c "$work/lower.txt" | check --format lower
if command -v zstd >/dev/null; then zstd -q -c "$work/square.txt" | check; fi
bzip2 -c "$work/upper.txt" | check --format upper
echo "$failed failures"
[ $failed -eq 0 ]
