#!/usr/bin/env bash
# The completed matrix is only worth writing if the neighbor-joining programs
# people actually feed it to can read it: each of quicktree, clearcut and
# PHYLIP's neighbor must build a tree on exactly the taxa that were written.
# A program that is not installed is skipped; when none is, so is the test.
set -u
program=$1/tritree-complete
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
ran=0

# expect NAME CONDITION_STATUS DETAIL: counts a failure when the condition
# that just ran did not hold, and shows why.
expect() {
  if [ "$2" -ne 0 ]; then
    failed=$((failed + 1))
    echo "FAIL $1"
    [ -z "$3" ] || printf '%s\n' "$3" | head -c 600
    return 1
  fi
}

# 40 taxa hanging from a random tree, 2% noise, 10% of the distances
# missing, and two taxa with none known, which no tree can place. Names run
# from 2 to 10 characters, with the dots, dashes and underscores that real
# names have; two taxa lie 0.00001 apart, which is written back as 1e-05.
# Park-Miller keeps the matrix the same under every awk.
awk 'BEGIN {
  n = 40; seed = 20261215; m = 25
  for (k = 2; k <= m; k++) { parent[k] = 1 + int(u() * (k - 1)); edge[k] = 0.02 + 0.1 * u() }
  for (k = 1; k <= m; k++) { d = 0; for (x = k; x != 1; x = parent[x]) d++; level[k] = d }
  for (i = 1; i <= n; i++) { node[i] = 1 + int(u() * m); pendant[i] = 0.01 + 0.1 * u() }
  node[2] = node[1]; pendant[1] = 0.000004; pendant[2] = 0.000006
  for (i = 1; i <= n; i++) {
    if (i % 4 == 0) name[i] = sprintf("Taxon_%04d", i)
    else if (i % 4 == 1) name[i] = "t" i
    else if (i % 4 == 2) name[i] = "Sp." i "-x"
    else name[i] = sprintf("ABCDEFGH%02d", i)
  }
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
    v = pendant[i] + pendant[j] + path(node[i], node[j])
    if (v > 0.001) v *= 1 + 0.04 * (u() - 0.5)
    if (i == 7 || j == 7 || i == 23 || j == 23 || u() < 0.1) v = -1
    dist[i, j] = dist[j, i] = v
  }
  print n
  for (i = 1; i <= n; i++) {
    line = name[i]
    for (j = 1; j <= n; j++) line = line " " (i == j ? 0 : dist[i, j] < 0 ? -1 : sprintf("%.6f", dist[i, j]))
    print line
  }
}
function u() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
function path(a, b,   s) {
  for (s = 0; a != b; )
    if (level[a] >= level[b]) { s += edge[a]; a = parent[a] } else { s += edge[b]; b = parent[b] }
  return s
}' >"$work/input"

# complete LAYOUT OUTPUT [OPTION]...: runs the program on the input and checks
# what it wrote is a whole matrix a peer can take: the count on the first
# line, every record with that many distances and none negative, and exactly
# the input's taxa less those it warned it cannot place (the two without a
# distance among them). Leaves the written names, sorted, in OUTPUT.names.
complete() {
  local layout=$1 output=$2
  shift 2
  "$program" --drop-unplaced "$@" "$work/input" >"$output" 2>"$work/warnings"
  expect "$layout: tritree-complete exit status" $? "$(cat "$work/warnings")"
  grep -o 'WARNING: [0-9]* [^ ]* cannot be placed' "$work/warnings" | cut -d' ' -f3 | sort >"$work/dropped"
  printf 'ABCDEFGH07\nABCDEFGH23\n' | comm -13 "$work/dropped" - | grep -q .
  expect "$layout: the taxa without distances are dropped" $((!$?)) "$(cat "$work/warnings")"
  # Strict names own the first 10 columns and may touch the first distance.
  awk -v strict=$([ "$layout" = strict ] && echo 1 || echo 0) '
    NR == 1 { count = $1; if ($0 !~ /^ *[0-9]+ *$/) bad = bad "count line \"" $0 "\"\n"; next }
    {
      if (strict) { name = substr($0, 1, 10); sub(/ +$/, "", name); $0 = substr($0, 11) }
      else { name = $1; sub(/^ *[^ ]+/, "") }
      print name >names
      if (NF != count) bad = bad name ": " NF " distances\n"
      for (i = 1; i <= NF; i++) if ($i + 0 < 0) { bad = bad name ": distance " $i "\n"; break }
    }
    END { if (NR - 1 != count) bad = bad "count " count ", records " NR - 1 "\n"; printf "%s", bad }
  ' names="$output.unsorted" "$output" >"$work/problems"
  [ ! -s "$work/problems" ]
  expect "$layout: the written matrix" $? "$(cat "$work/problems")"
  sort "$output.unsorted" >"$output.names"
  tail -n +2 "$work/input" | cut -d' ' -f1 | sort | comm -23 - "$work/dropped" | cmp -s - "$output.names"
  expect "$layout: the written taxa are the input's less the dropped ones" $? ""
}

# same_taxa PEER TREE NAMES: the leaves of the Newick tree in TREE are the
# names in NAMES, each once. Leaves are the labels right after "(" or ",";
# quotes are removed, and the blanks PHYLIP turns into underscores are
# compared as underscores.
same_taxa() {
  tr -d ' \t\r\n' <"$2" | grep -o '[(,][^(),:;]*' | cut -c2- | tr -d "'" | grep -v '^$' | sort >"$work/leaves"
  tr ' ' _ <"$3" | sort | diff - "$work/leaves" >"$work/difference"
  expect "$1: the tree's leaves are the taxa written" $? \
    "$(head -c 300 "$2"; echo; echo "written < > tree:"; cat "$work/difference")"
}

complete square "$work/square"
complete strict "$work/strict" --output-format strict

# Each peer runs under a time limit, so that a matrix it cannot read fails
# here instead of stalling the suite: quicktree spins for good on one with
# fewer records than its count says.
if command -v quicktree >/dev/null; then
  ran=$((ran + 1))
  timeout 60 quicktree -in m -out t "$work/square" >"$work/quicktree.tree" 2>"$work/quicktree.err"
  expect "quicktree exit status" $? "$(cat "$work/quicktree.err")" &&
    same_taxa quicktree "$work/quicktree.tree" "$work/square.names"
else
  echo "note: quicktree is not installed (Debian package quicktree): skipped"
fi

if command -v clearcut >/dev/null; then
  ran=$((ran + 1))
  timeout 60 clearcut --distance --norandom --in="$work/square" --out="$work/clearcut.tree" >"$work/clearcut.err" 2>&1
  expect "clearcut exit status" $? "$(cat "$work/clearcut.err")" &&
    same_taxa clearcut "$work/clearcut.tree" "$work/square.names"
else
  echo "note: clearcut is not installed (Debian package clearcut): skipped"
fi

# neighbor reads infile in the current directory and asks its questions on
# standard input: Y accepts the default settings.
neighbor=()
if command -v neighbor >/dev/null; then neighbor=(neighbor)
elif [ -x /usr/lib/phylip/bin/neighbor ]; then neighbor=(/usr/lib/phylip/bin/neighbor)
elif command -v phylip >/dev/null; then neighbor=(phylip neighbor)
fi
if [ ${#neighbor[@]} -gt 0 ]; then
  ran=$((ran + 1))
  mkdir "$work/phylip"
  cp "$work/strict" "$work/phylip/infile"
  (cd "$work/phylip" && printf 'Y\n' | timeout 60 "${neighbor[@]}" >screen 2>&1)
  status=$?
  [ $status -eq 0 ] && [ -s "$work/phylip/outtree" ]
  expect "neighbor exit status $status, outtree written" $? "$(tail -n 5 "$work/phylip/screen")" &&
    same_taxa neighbor "$work/phylip/outtree" "$work/strict.names"
else
  echo "note: PHYLIP's neighbor is not installed (Debian package phylip): skipped"
fi

if [ $ran -eq 0 ]; then
  echo "skipped: none of quicktree, clearcut and PHYLIP's neighbor is installed"
  exit 77
fi
echo "$failed failures"
[ $failed -eq 0 ]
