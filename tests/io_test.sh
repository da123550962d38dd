#!/usr/bin/env bash
# Where the input comes from and where the output goes: a tree that cannot
# be written is a failure with one line on standard error and status 1,
# and an input that cannot be read is named in its message.
set -u
program=$1 five=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out err=$work/err
failed=0

# expect STATUS NAME WANTED_STATUS WANTED_STDERR [WANTED_STDOUT]: checks the
# run that just ended; standard output is checked when it went to $out.
expect() {
  local problem=
  [ "$1" = "$3" ] || problem+=" status $1"
  [ "$(cat "$err"; echo .)" = "$4." ] || problem+=" stderr"
  if [ $# -ge 5 ] && [ "$(cat "$out"; echo .)" != "$5." ]; then problem+=" stdout"; fi
  if [ -n "$problem" ]; then
    failed=$((failed + 1))
    echo "FAIL $2:$problem"
    head -c 300 "$err"
  fi
  rm -f "$out" "$err"
}

tree=$("$program" "$five")$'\n'
no_space=$'tritree: cannot write to standard output: No space left on device\n'
bad_descriptor=$'tritree: cannot write to standard output: Bad file descriptor\n'

"$program" "$five" >/dev/full 2>"$err"
expect $? "tree to a full device" 1 "$no_space"

# Longer than the stream's buffer, so that it is written directly.
awk 'BEGIN { n = 400; print n; for (i = 1; i <= n; i++) { printf "taxon%d", i;
  for (j = 1; j <= n; j++) printf " %d", i == j ? 0 : 2 + (i > j ? i - j : j - i); print "" } }' >"$work/long"
"$program" "$work/long" >/dev/full 2>"$err"
expect $? "long tree to a full device" 1 "$no_space"

# tritree prints its failure line on standard output; tritree-complete
# keeps it for matrices.
if [ "$(basename "$program")" = tritree ]; then
  printf '2\nA 0 1\nB 1 0\n' | "$program" >/dev/full 2>"$err"
  expect $? "failure line to a full device" 1 "$no_space"
fi

"$program" "$five" >&- 2>"$err"
expect $? "closed standard output, file argument" 1 "$bad_descriptor"

"$program" <"$five" >&- 2>"$err"
expect $? "closed standard output, standard input" 1 "$bad_descriptor"

# A pipe whose reader is gone: the FIFO is opened for reading and writing
# on descriptor 3, for writing on 4, and then 3 is closed.
mkfifo "$work/fifo"
exec 3<>"$work/fifo" 4>"$work/fifo" 3<&-
"$program" "$five" >&4 2>"$err"
expect $? "pipe without a reader" 1 $'tritree: cannot write to standard output: Broken pipe\n'
exec 4>&-

"$program" "$work/missing" </dev/null >"$out" 2>"$err"
expect $? "file that cannot be opened, empty standard input" 1 \
  "tritree: the input is empty: it must start with the number of taxa (standard input was read because \"$work/missing\" cannot be opened: No such file or directory)
" ""

"$program" "$work/missing" <"$five" >"$out" 2>"$err"
expect $? "file that cannot be opened, matrix on standard input" 0 "" "$tree"

# Shown whole, however long: the end of a path is what tells it apart.
directory="$work/a directory whose name runs well past sixty bytes"
mkdir "$directory"
"$program" "$directory" <"$five" >"$out" 2>"$err"
expect $? "directory" 1 "tritree: cannot read \"$directory\": Is a directory
" ""

"$program" <&- >"$out" 2>"$err"
expect $? "closed standard input" 1 $'tritree: cannot read standard input: Bad file descriptor\n' ""

echo "$failed failures"
[ $failed -eq 0 ]
