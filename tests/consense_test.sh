#!/usr/bin/env bash
# tritree-support's majority-rule consensus against Debian's PHYLIP consense
# set to plain majority rule (its menu option C pressed twice: from the
# extended rule, through strict, to majority rule), where it is installed:
# the same splits, each in the same number of trees (consense gives the
# count as the branch's length, tritree-support the share as its label).
# The replicates, near a random tree, hold every taxon (consense needs
# that), names of at most 10 characters.
#
#   consense_test.sh DIR_OF_TRITREE_SUPPORT REPLICATE_TREES
set -u
support=$1/tritree-support
generator=$2
consense=/usr/lib/phylip/bin/consense
[ -x "$consense" ] || consense=$(command -v consense || command -v phylip-consense || true)
if [ -z "$consense" ]; then
  echo "PHYLIP consense is not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The splits of each Newick tree in a file: per tree, one line per
# non-trivial split, the sorted names of the side without the least name,
# then the number given (a length with lengths=1, else a label) times
# `scale`, rounded.
splits() {
  python3 - "$@" <<'PY'
import re, sys
path, lengths, scale = sys.argv[1], sys.argv[2] == "1", float(sys.argv[3])
text = re.sub(r"\[[^\]]*\]", "", open(path).read())
for tree in [t for t in text.split(";") if t.strip()]:
    tokens = re.findall(r"[(),:]|[^(),:\s]+", tree)
    stack, sides, names = [[]], [], []
    k = 0
    while k < len(tokens):
        t = tokens[k]
        if t == "(":
            stack.append([])
        elif t == ")":
            below = stack.pop()
            label = tokens[k + 1] if k + 1 < len(tokens) and tokens[k + 1] not in "(),:" else ""
            if label:
                k += 1
            length = tokens[k + 2] if k + 2 < len(tokens) and tokens[k + 1] == ":" else ""
            sides.append((below, length if lengths else label))
            stack[-1].extend(below)
        elif t == ":":
            k += 1
        elif t != ",":
            stack[-1].append(t)
            names.append(t)
        k += 1
    taxa = set(names)
    first = min(taxa)
    out = set()
    for side, value in sides:
        side = set(side)
        if first in side:
            side = taxa - side
        if 2 <= len(side) <= len(taxa) - 2:
            out.add(" ".join(sorted(side)) + " " + str(round(float(value) * scale)))
    print("\n".join(sorted(out)))
PY
}

# N taxa, R replicates, M moves away from the main tree, a seed: odd and
# even counts (a split in exactly half of them is not in the consensus).
for run in "10 4 2 5" "12 9 2 1" "30 21 4 2" "60 50 8 3" "200 31 30 4"; do
  read -r n r m seed <<<"$run"
  dir=$work/$n
  mkdir -p "$dir"
  "$generator" "$n" "$r" "$m" "$seed" "$dir/main.nwk" "$dir/intree" || exit 1
  (cd "$dir" && printf 'C\nC\nY\n' | timeout 60 "$consense" >consense.log 2>&1)
  if [ ! -s "$dir/outtree" ]; then
    echo "FAIL n=$n: consense wrote no tree"; tail -5 "$dir/consense.log"; failed=$((failed + 1)); continue
  fi
  if ! grep -q "Majority rule consensus tree" "$dir/outfile"; then
    echo "FAIL n=$n: consense did not use plain majority rule"; failed=$((failed + 1)); continue
  fi
  "$support" --consensus majority --replicates "$dir/intree" >"$dir/ours.nwk" || { failed=$((failed + 1)); continue; }
  splits "$dir/outtree" 1 1 >"$dir/expected"
  splits "$dir/ours.nwk" 0 "$r" >"$dir/actual"
  if ! diff "$dir/expected" "$dir/actual" >"$dir/diff"; then
    echo "FAIL n=$n, $r replicates: the splits differ (< consense, > tritree-support)"; head -20 "$dir/diff"
    failed=$((failed + 1))
  elif [ "$(wc -l <"$dir/expected")" -lt 3 ]; then
    echo "FAIL n=$n: too few splits to compare"; failed=$((failed + 1))
  else
    echo "ok n=$n, $r replicates: $(wc -l <"$dir/expected") splits"
  fi
done
exit $((failed > 0))
