#!/bin/bash
# Runs PHYLIP's seqboot or dnadist, which are menu-driven, on one file, in
# a directory of its own (they read "infile" and write "outfile" where they
# run), giving the menu's answers on standard input.
#
#   phylip.sh seqboot ALIGNMENT OUTPUT REPLICATES SEED   bootstrap alignments
#   phylip.sh dnadist ALIGNMENT OUTPUT [DATASETS]        distance matrices
#
# PHYLIP_BIN names the directory of the programs when they are not on PATH.
set -euo pipefail
program=$1 input=$2 output=$3
if command -v "$program" >/dev/null; then
  run=$(command -v "$program")
elif [ -x "${PHYLIP_BIN:-/usr/lib/phylip/bin}/$program" ]; then
  run=${PHYLIP_BIN:-/usr/lib/phylip/bin}/$program
else
  echo "phylip.sh: cannot find $program (install PHYLIP, or set phylip_bin in the config)" >&2
  exit 1
fi
case $program in
  seqboot)
    replicates=$4 seed=$5
    if (( seed < 1 || seed % 4 != 1 )); then
      echo "phylip.sh: seqboot's seed must be of the form 4N+1, not $seed" >&2
      exit 1
    fi
    answers="R\n$replicates\nY\n$seed\n" ;;
  dnadist)
    if [ "${4:-1}" -gt 1 ]; then answers="M\nD\n$4\nY\n"; else answers="Y\n"; fi ;;
  *)
    echo "phylip.sh: seqboot or dnadist, not $program" >&2
    exit 1 ;;
esac
dir=$(mktemp -d "${TMPDIR:-/tmp}/phylip.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$input" "$dir/infile"
# A menu that does not take an answer asks again until its input ends:
# the time limit stops a version whose menu differs.
if ! (cd "$dir" && printf "$answers" | timeout 3600 "$run" >menu.log 2>&1) || [ ! -s "$dir/outfile" ]; then
  echo "phylip.sh: $program failed on $input; its menu said:" >&2
  tail -n 20 "$dir/menu.log" >&2
  exit 1
fi
mv "$dir/outfile" "$output"
