#!/usr/bin/env bash
# AFL++ campaigns on the programs, side by side on one core each. Not run
# by CI: each takes SECONDS (default 1800) and a core. The campaigns:
#   tritree           tritree, any layout, method and options
#   tritree-complete  tritree-complete likewise
#   tritree-support   tritree-support: a main tree and its replicates, or
#                     the replicates' consensus, with --metric, --root,
#                     --percent, --quote and the replicates from a file or
#                     standard input
#   pairs             tritree on pair lists (--format pairs): the genome
#                     tools' lists, --similarity, --max-taxa
#   table             tritree on tables (--format table): data frames, R's
#                     quoted CSV, sourmash's and dashing's tables,
#                     --similarity, --max-taxa
#   fuzz/afl.sh [SECONDS] [EARLIER] [CAMPAIGN...]
#                     build, make the seeds, run the campaigns named (all
#                     of them when none is); with the output folder of
#                     earlier ones, their queues join the seeds
#   fuzz/afl.sh seeds DIR [CAMPAIGN...]
#                     only write the seeds to DIR/CAMPAIGN
# Needs Debian's afl++ package (afl-fuzz, afl-clang-fast; apt-get install
# afl++), gzip, zstd and bzip2. Run it under nice on a shared machine.
#
# The targets (fuzz/afl/harness.cpp) run a program's main() on the input AFL
# gives: its first three bytes choose the command line (for tritree the
# method, threads, layout, datasets, --failed-as and the program's own
# options; see the harness for each campaign), the rest is the program's
# input. They are built in build-afl/, outside the repository, with AFL's
# compiler, AddressSanitizer and UndefinedBehaviorSanitizer, and reading
# blocks of 16 bytes. A run that crashes, takes longer than the timeout
# (1 s: the inputs are small) or breaks a promise of the programs (exit
# status 0 or 1; no result on standard output of a failed single-dataset
# run; a failed run says why; a successful one writes a result; see the
# harness) is kept in build-afl/out/CAMPAIGN/default/crashes or hangs. To
# see what a kept input does:
#   TRITREE_AFL_SHOW=1 build-afl/afl-tritree build-afl/out/tritree/default/crashes/id:...
# (the pairs and table campaigns run afl-tritree-pairs and afl-tritree-table).
# The campaigns' figures (executions, speed, edges found, crashes, hangs)
# are printed at the end, from each campaign's fuzzer_stats.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-afl

# The selector bytes: method (triangle nj bionj mvr mvr-fill = 0..4) plus 5
# for two threads, 10 for three; layout (default square lower upper strict
# pairs table = 0..6) plus 7 times the datasets choice (none 2 all 3) plus
# 28 for --failed-as; the program's own options (tritree: 1 negative as
# zero, 2 quote all, 4 -o; tritree-complete: 1 drop unplaced, 2 times the output
# layout as for the input).
selector() { printf "\\x$(printf %02x "$1")\\x$(printf %02x "$2")\\x$(printf %02x "$3")"; }

# seed DIR NAME METHOD LAYOUT EXTRA < INPUT
seed() { { selector "$3" "$4" "$5"; cat; } >"$1/$2"; }

write_seeds() {
  local dir=$1 tmp
  tmp=$(mktemp -d)
  mkdir -p "$dir"
  local five=$root/tests/data/five.txt
  # The table inputs and the libFuzzer corpus, read in the default layout.
  local n=0
  for file in "$root"/fuzz/corpus/*; do
    seed "$dir" "corpus-$(basename "$file")" $((n % 5)) 0 0 <"$file"
    n=$((n + 1))
  done
  # Every method, on one and two threads.
  for method in 0 1 2 3 4; do
    seed "$dir" "method-$method" "$method" 0 0 <"$five"
    seed "$dir" "method-$method-threads" $((method + 5)) 0 1 <"$five"
  done
  # Identical taxa (every distance 0), every distance equal, one missing.
  printf '4\nA 0 0 0 0\nB 0 0 0 0\nC 0 0 0 0\nD 0 0 0 0\n' >"$tmp/zero"
  printf '5\nA 0 1 1 1 1\nB 1 0 1 1 1\nC 1 1 0 1 1\nD 1 1 1 0 1\nE 1 1 1 1 0\n' >"$tmp/equal"
  for method in 0 1 4; do
    seed "$dir" "zero-$method" "$method" 0 0 <"$tmp/zero"
    seed "$dir" "equal-$method" "$method" 0 2 <"$tmp/equal"
  done
  # Giant tokens: a name at the limit of 64 KiB and one past it, a number
  # near 1 KiB (leading zeros) and one past it; plain and compressed.
  local name past number
  name=$(head -c 65536 /dev/zero | tr '\0' N)
  number="0.$(head -c 1000 /dev/zero | tr '\0' 0)5"
  past="1$(head -c 1024 /dev/zero | tr '\0' 0)"
  printf '2\n%s 0 1\nB 1 0\n' "$name" >"$tmp/long-name"
  printf '2\n%sX 0 1\nB 1 0\n' "$name" >"$tmp/past-name"
  printf '3\nA 0 %s 1\nB %s 0 1\nC 1 1 0\n' "$number" "$number" >"$tmp/long-number"
  printf '2\nA 0 %s\nB 1 0\n' "$past" >"$tmp/past-number"
  for kind in long-name past-name long-number past-number; do
    seed "$dir" "giant-$kind" 0 0 0 <"$tmp/$kind"
    gzip -9c "$tmp/$kind" | seed "$dir" "giant-$kind.gz" 1 0 0
  done
  seed "$dir" giant-long-number-pairs 2 5 0 < <(printf 'A\tB\t%s\nA\tC\t1\nB\tC\t2\n' "$number")
  # Compressed input, whole and as datasets, and one compression after
  # another (and after garbage).
  gzip -9c "$five" >"$tmp/five.gz"
  zstd -q -19 -c "$five" >"$tmp/five.zst"
  bzip2 -9c "$five" >"$tmp/five.bz2"
  for kind in gz zst bz2; do
    seed "$dir" "compressed-$kind" 0 0 0 <"$tmp/five.$kind"
    seed "$dir" "compressed-$kind-datasets" 3 14 0 < <(cat "$tmp/five.$kind" "$tmp/five.$kind")
  done
  seed "$dir" concatenated-gz-bz2 0 14 0 < <(cat "$tmp/five.gz" "$tmp/five.bz2")
  seed "$dir" concatenated-gz-zst 1 7 0 < <(cat "$tmp/five.gz" "$tmp/five.zst")
  seed "$dir" concatenated-zst-gz 0 14 0 < <(cat "$tmp/five.zst" "$tmp/five.gz")
  seed "$dir" concatenated-gz-garbage 0 14 0 < <(cat "$tmp/five.gz"; printf 'garbage\n')
  # Datasets: three matrices, then a bad second one; with --failed-as.
  seed "$dir" datasets-all 0 14 0 <"$root/fuzz/corpus/datasets-three.in"
  seed "$dir" datasets-three-failed-as 1 49 0 <"$root/fuzz/corpus/datasets-three.in"
  seed "$dir" datasets-bad-second 0 14 0 <"$root/fuzz/corpus/datasets-bad-second.in"
  # Layouts: lower, upper, strict, pairs and tables (also as datasets).
  for file in layout-lower layout-upper layout-strict; do
    case $file in
      layout-lower) layout=2 ;;
      layout-upper) layout=3 ;;
      *) layout=4 ;;
    esac
    seed "$dir" "$file" 0 "$layout" 0 <"$root/fuzz/corpus/$file.in"
  done
  seed "$dir" pairs 0 5 0 <"$root/tests/data/five_pairs.tsv"
  seed "$dir" pairs-nj 1 5 4 <"$root/tests/data/five_pairs.tsv"
  seed "$dir" pairs-datasets 2 19 0 < <(cat "$root/tests/data/five_pairs.tsv"; echo; cat "$root/tests/data/five_pairs.tsv")
  seed "$dir" table 0 6 0 <"$root/tests/data/five_table.csv"
  seed "$dir" table-mvr 3 6 10 <"$root/tests/data/five_table.csv"
  seed "$dir" table-datasets 4 20 0 < <(cat "$root/tests/data/five_table.csv"; echo; cat "$root/tests/data/five_table.csv")
  printf '\tA\tB\tC\nA\t0\tNA\t1\nB\tNA\t0\t2\nC\t1\t2\t0\n' | seed "$dir" table-missing 0 6 6
  rm -r "$tmp"
}

# The pairs and table campaigns' layout byte: the datasets (none 2 all 3 =
# 0..3) plus 4 for --failed-as, plus 8 for --similarity percent or 16 for
# fraction, plus 24 for --max-taxa=6.
write_pairs_seeds() {
  local dir=$1 tmp
  tmp=$(mktemp -d)
  mkdir -p "$dir"
  local pairs=$root/tests/data/five_pairs.tsv
  # Mash's lists (five fields), on every method; with spaces, commas and a
  # header, both ways round; compressed; as datasets.
  for method in 0 1 2 3 4; do seed "$dir" "mash-$method" "$method" 0 0 <"$pairs"; done
  seed "$dir" mash-threads 6 0 1 <"$pairs"
  tr '\t' ' ' <"$pairs" | seed "$dir" spaces 0 0 0
  { echo query,reference,distance; tr '\t' , <"$pairs"; awk -F'\t' '{print $2 "," $1 "," $3}' "$pairs"; } |
    seed "$dir" csv-header-both-ways 1 0 2
  gzip -9c "$pairs" | seed "$dir" mash.gz 0 0 0
  zstd -q -19 -c "$pairs" | seed "$dir" mash.zst 2 0 0
  bzip2 -9c "$pairs" | seed "$dir" mash.bz2 3 0 0
  { cat "$pairs"; printf '\nA B 1\n\n\n'; cat "$pairs"; } | seed "$dir" datasets-bad-second 0 2 0
  { cat "$pairs"; echo; cat "$pairs"; } | seed "$dir" datasets-failed-as 1 6 0
  { printf 'A B 1\n\n'; cat "$pairs"; } | seed "$dir" datasets-two 0 1 0
  # Missing pairs, taxa that meet only themselves, NA and -, a pair twice.
  grep -v T5 "$pairs" | grep -v 'T3.T4' | seed "$dir" missing 4 0 0
  printf 'a a 1\na b 0.95\na c 0.9\na d 0.8\nb c 0.9\nb d 0.8\nc d 0.8\nd d 1\n' | seed "$dir" self-fraction 0 16 0
  printf 'A B 1\nB A 1\nB C 2\nB A 1\n' | seed "$dir" twice 1 0 0
  printf 'A B 1\nA C NA\nB C 2\nC D -\n' | seed "$dir" na-dash 1 0 0
  # fastANI's list (ANI in percent, then its counts of fragments) and
  # skani's (a header, ANI and aligned fractions), as similarities.
  printf 'a.fa\ta.fa\t100\t20\t20\na.fa\tb.fa\t95.5\t18\t20\na.fa\tc.fa\t90.1\t17\t20\nb.fa\tc.fa\t91.2\t18\t20\nc.fa\td.fa\t80.0\t10\t20\nb.fa\td.fa\t81.5\t11\t20\na.fa\td.fa\t80.7\t12\t20\n' |
    seed "$dir" fastani-percent 1 8 0
  printf 'Ref_file\tQuery_file\tANI\tAlign_fraction_ref\tAlign_fraction_query\tRef_name\tQuery_name\na.fa\tb.fa\t95.50\t90.1\t91.0\ta\tb\na.fa\tc.fa\t90.00\t88.0\t87.0\ta\tc\nb.fa\tc.fa\t91.00\t85.0\t86.0\tb\tc\na.fa\td.fa\t0.00\t0\t0\ta\td\n' |
    seed "$dir" skani-percent 3 8 0
  printf 'a,b,0.95\na,c,0.9\nb,c,1.5\n' | seed "$dir" above-fraction 0 16 0
  # Quoted names, one holding a comma; control bytes; a giant number.
  printf '"a,1","b",0.1\n"a,1","c",0.2\n"b","c",0.3\n' | seed "$dir" quoted 0 0 0
  printf 'A\tB\t1\nA\t\x1b[31m\t2\n' | seed "$dir" control-name 0 0 0
  local number
  number="0.$(head -c 1000 /dev/zero | tr '\0' 0)5"
  printf 'A\tB\t%s\nA\tC\t1\nB\tC\t2\n' "$number" | seed "$dir" long-number 2 0 0
  # No pairs: empty, a header alone, bare carriage returns; a header then
  # nothing in a second dataset.
  printf '\n\n' | seed "$dir" empty 0 0 0
  printf 'query\treference\tdistance\n' | seed "$dir" header-only 1 0 0
  printf 'query\treference\tdistance\rA\tB\t1\rA\tC\t2\r' | seed "$dir" carriage-returns 0 0 0
  printf 'A B 1\nA C 2\nB C 2\n\nquery reference distance\n\nX Y 1\nX Z 2\nY Z 2\n' | seed "$dir" header-only-dataset 0 2 0
  printf 'A B 1\r\nA C 2\r\nB C 2\r\n' | seed "$dir" crlf 1 0 0
  # -o: a tree, a failure, and datasets with a failure after a tree.
  seed "$dir" output 1 0 4 <"$pairs"
  printf 'A B 1\nA C\n' | seed "$dir" output-failed 0 0 4
  { cat "$pairs"; printf '\nA B 1\n\n\n'; cat "$pairs"; } | seed "$dir" output-datasets 2 2 5
  # More taxa than --max-taxa allows, and just as many.
  printf 'a b 1\nc d 1\ne f 1\ng h 1\n' | seed "$dir" max-taxa-past 1 24 0
  printf 'a b 1\na c 1\nb c 2\nd e 1\nd f 2\ne f 1\na d 3\n' | seed "$dir" max-taxa-at 2 24 0
  rm -r "$tmp"
}

write_table_seeds() {
  local dir=$1 tmp
  tmp=$(mktemp -d)
  mkdir -p "$dir"
  local table=$root/tests/data/five_table.csv
  for method in 0 1 2 3 4; do seed "$dir" "table-$method" "$method" 0 0 <"$table"; done
  seed "$dir" table-threads 8 0 3 <"$table"
  tr , '\t' <"$table" | seed "$dir" tabs 0 0 0
  gzip -9c "$table" | seed "$dir" table.gz 0 0 0
  zstd -q -19 -c "$table" | seed "$dir" table.zst 1 0 0
  bzip2 -9c "$table" | seed "$dir" table.bz2 2 0 0
  { cat "$table"; echo; cat "$table"; } | seed "$dir" datasets 0 2 0
  { cat "$table"; echo; printf ',A,B\nA,0,1\n'; } | seed "$dir" datasets-ends-early 1 6 0
  # Missing cells (NA, empty), infinities and NaN on the diagonal.
  printf '\tA\tB\tC\nA\t0\tNA\t1\nB\tNA\t0\t2\nC\t1\t2\t0\n' | seed "$dir" missing 0 0 0
  printf ',A,B,C,D\nA,0,,1,2\nB,,0,2,3\nC,1,2,0,\nD,2,3,,0\n' | seed "$dir" empty-cells 4 0 0
  printf ',A,B,C\nA,inf,1,2\nB,1,nan,3\nC,2,3,-inf\n' | seed "$dir" diagonal-ignored 0 0 0
  # R's write.csv (every cell quoted), pandas' to_csv with a name holding
  # a comma and a quote.
  printf '"","a","b","c","d"\n"a",0,0.1,0.2,0.3\n"b",0.1,0,0.25,0.35\n"c",0.2,0.25,0,0.15\n"d",0.3,0.35,0.15,0\n' |
    seed "$dir" r-write-csv 1 0 0
  printf '"","a","b","c"\n"a","0","0.0298","0.1"\n"b","0.0298","0","0.2"\n"c","0.1","0.2","0"\n' |
    seed "$dir" r-quoted-numbers 0 0 0
  printf ',"x, y",b,"say ""hi"""\n"x, y",0,1,2\nb,1,0,3\n"say ""hi""",2,3,0\n' | seed "$dir" pandas-quoted 2 0 2
  # Similarities: a fraction table, quoted; sourmash's compare --csv (names
  # in the header alone); dashing's ##Names and - below the diagonal;
  # a percent above 100.
  printf ',a,b,c,d\na,1,0.95,0.9,0.8\nb,0.95,1,0.9,0.8\nc,0.9,0.9,1,0.8\nd,0.8,0.8,0.8,1\n' | seed "$dir" fraction 0 16 0
  printf 'a.sig,b.sig,c.sig,d.sig\n1.0,0.95,0.9,0.8\n0.95,1.0,0.9,0.8\n0.9,0.9,1.0,0.8\n0.8,0.8,0.8,1.0\n' |
    seed "$dir" sourmash 1 16 0
  printf '##Names\ta.fa\tb.fa\tc.fa\td.fa\na.fa\t-\t0.95\t0.9\t0.8\nb.fa\t-\t-\t0.9\t0.8\nc.fa\t-\t-\t-\t0.8\nd.fa\t-\t-\t-\t-\n' |
    seed "$dir" dashing 0 16 0
  printf ',a,b,c\na,100,95,90\nb,95,100,120\nc,90,120,100\n' | seed "$dir" above-percent 0 8 0
  printf ',a,b,c\na,100,95,0\nb,95,100,90\nc,0,90,100\n' | seed "$dir" percent-zero 3 8 0
  # Faults of shape: no separator, an empty name, a short row, a header
  # without its corner, rows out of order, a blank line, carriage returns.
  printf 'A B\nA 0 1\nB 1 0\n' | seed "$dir" no-separator 0 0 0
  printf ',A,\n' | seed "$dir" empty-name 0 0 0
  printf ',A,B,C\nA,0,1,2\nB,1,0\n' | seed "$dir" short-row 0 0 0
  printf 'A,B\nA,0,1\nB,1,0\n' | seed "$dir" no-corner 0 0 0
  printf '\tA\tB\nB\t0\t1\nA\t1\t0\n' | seed "$dir" row-order 1 0 0
  printf ',A,B\nA,0,1\n\nB,1,0\n' | seed "$dir" blank-line 0 0 0
  printf ',A,B,C\rA,0,1,2\rB,1,0,3\rC,2,3,0\r' | seed "$dir" carriage-returns 0 0 0
  printf ',A,B,C\r\nA,0,1,2\r\nB,1,0,3\r\nC,2,3,0\r\n' | seed "$dir" crlf 2 0 0
  # -o: a tree, a failure, and datasets with a failure after a tree.
  seed "$dir" output 3 0 6 <"$table"
  printf ',A,B,C\nA,0,1,2\nB,1,0\n' | seed "$dir" output-failed 1 4 4
  { cat "$table"; echo; printf ',A,B\nA,0,1\n'; } | seed "$dir" output-datasets 0 2 4
  printf ',a,b,c,d,e,f,g\na,0,1,1,1,1,1,1\nb,1,0,1,1,1,1,1\nc,1,1,0,1,1,1,1\nd,1,1,1,0,1,1,1\ne,1,1,1,1,0,1,1\nf,1,1,1,1,1,0,1\ng,1,1,1,1,1,1,0\n' |
    seed "$dir" max-taxa-past 1 24 0
  rm -r "$tmp"
}

# tritree-support's selector: byte 0 the metric (none fbp tbe = 0..2), or 9
# for --consensus, plus 12 for two threads, 24 for three; byte 1 --root
# (none midpoint outgroup:A outgroup:A,B = 0..3) plus 4 for --percent, 8 for
# --quote=all; byte 2 1 for the replicates on standard input, plus 2 for
# -o. The input is
# the main tree's line, then the replicates (for --consensus, replicates
# only).
write_support_seeds() {
  local dir=$1 tmp
  tmp=$(mktemp -d)
  mkdir -p "$dir"
  local main=$root/tests/data/support_main.nwk reps=$root/tests/data/support_replicates.nwk
  for metric in 0 1 2; do
    cat "$main" "$reps" | seed "$dir" "support-$metric" "$metric" 0 0
    cat "$main" "$reps" | seed "$dir" "support-$metric-threads" $((metric + 12)) 4 1
  done
  seed "$dir" consensus 9 0 0 <"$reps"
  seed "$dir" consensus-threads 33 12 1 <"$reps"
  for where in 1 2 3; do
    cat "$main" "$reps" | seed "$dir" "rooted-$where" 0 "$where" 0
    seed "$dir" "consensus-rooted-$where" 9 "$where" 0 <"$reps"
  done
  # The trees of the libFuzzer corpus, past its byte of options: the first
  # line the main tree.
  local n=0 file
  for file in "$root"/fuzz/corpus_trees/*; do
    tail -c +2 "$file" | seed "$dir" "trees-$(basename "$file")" $((n % 3)) $((n % 4)) 0
    tail -c +2 "$file" | seed "$dir" "consensus-$(basename "$file")" 9 $((n % 4)) 1
    n=$((n + 1))
  done
  # Compressed replicates after a plain main tree, and a cut one.
  for kind in gzip zstd bzip2; do
    { cat "$main"; $kind -q -c "$reps"; } | seed "$dir" "compressed-$kind" 1 0 0
    $kind -q -c "$reps" | seed "$dir" "consensus-compressed-$kind" 9 0 1
  done
  { cat "$main"; gzip -c "$reps" | head -c 30; } | seed "$dir" compressed-cut 0 0 0
  # Labels, quoted names, comments, names not in the main tree, too few
  # taxa, no tree at all, a Newick error, an unbalanced main tree.
  printf '((A,B)0.1,(C,D)0.2,(E,F)0.3)root;\n((A,B)x,(C,D)y,(E,F)z);\n' | seed "$dir" labels 0 0 0
  printf "('a b':1,'it''s':2,(c:1[note],d:1)lab:0.5);\n('a b','it''s',(c,d));\n(('a b',c),'it''s',d);\n" |
    seed "$dir" quoted 2 8 0
  printf '(((A:1,B:1):0.5,C:2):0.25,(D:1,(E:1,F:1):0.5):0.25);\n((A,B),(C,X),(E,Y));\n' | seed "$dir" foreign 0 0 0
  printf '(((A:1,B:1):0.5,C:2):0.25,(D:1,(E:1,F:1):0.5):0.25);\n(A,B,C);\n(D,E);\n' | seed "$dir" too-few 0 0 0
  printf '(((A:1,B:1):0.5,C:2):0.25,(D:1,(E:1,F:1):0.5):0.25);\n [nothing]\n' | seed "$dir" no-replicates 1 0 1
  printf '(((A:1,B:1):0.5,C:2):0.25,(D:1,(E:1,F:1):0.5):0.25);\n((A,B),(C,D),(E,F));\n((A,B),\n(C,D);\n' |
    seed "$dir" newick-error 0 0 0
  printf '((A,B),C\n((A,B),(C,D));\n' | seed "$dir" main-error 0 0 0
  printf '((A:1,B:2):1,(C:1,D:-0.5):2,E:3);\n((A,E),(B,C),D);\n' | seed "$dir" negative-midpoint 0 1 0
  printf '((A,B),(C,D),(E,F));\n((A,B),(C,D),(E,F));\n((A,B),(C,E),(D,F));\n((A,B),(C,D),E,F);\n' | seed "$dir" consensus-percent 9 4 0
  # -o: a tree, a consensus, failures of both.
  cat "$main" "$reps" | seed "$dir" output 1 4 2
  seed "$dir" output-consensus 9 0 3 <"$reps"
  printf '(((A:1,B:1):0.5,C:2):0.25,(D:1,(E:1,F:1):0.5):0.25);\n((A,B),(C,X),(E,Y));\n' | seed "$dir" output-failed 2 0 2
  printf '((A,B),(C,D));\n((A,B),\n' | seed "$dir" output-consensus-failed 9 1 2
  # A name at the limit of 64 KiB.
  local name
  name=$(head -c 65536 /dev/zero | tr '\0' N)
  printf '((%s,B),(C,D));\n((%s,C),(B,D));\n' "$name" "$name" | seed "$dir" long-name 0 0 0
  rm -r "$tmp"
}

# The campaigns: each one's target, seeds and dictionaries.
campaigns=(tritree tritree-complete tritree-support pairs table)
target_of() {
  case $1 in
    pairs | table) echo "afl-tritree-$1" ;;
    *) echo "afl-$1" ;;
  esac
}
seeds_of() {
  case $1 in
    tritree | tritree-complete) write_seeds "$2" ;;
    tritree-support) write_support_seeds "$2" ;;
    pairs) write_pairs_seeds "$2" ;;
    table) write_table_seeds "$2" ;;
  esac
}
dictionaries_of() {
  echo -x "$root/fuzz/tokens.dict"
  case $1 in pairs | table) echo -x "$root/fuzz/afl/lines.dict" ;; esac
}
known() {
  local name
  for name in "${campaigns[@]}"; do [[ $name == "$1" ]] && return 0; done
  return 1
}

if [[ ${1:-} == seeds ]]; then
  dir=$2
  shift 2
  chosen=("$@")
  [[ ${#chosen[@]} -gt 0 ]] || chosen=("${campaigns[@]}")
  for name in "${chosen[@]}"; do
    known "$name" || { echo "afl.sh: no campaign \"$name\" (${campaigns[*]})" >&2; exit 2; }
    seeds_of "$name" "$dir/$name"
  done
  exit 0
fi

seconds=1800
earlier=
chosen=()
for argument in "$@"; do
  if [[ $argument =~ ^[0-9]+$ ]]; then
    seconds=$argument
  elif known "$argument"; then
    chosen+=("$argument")
  elif [[ -d $argument ]]; then
    earlier=$(cd "$argument" && pwd)
  else
    echo "afl.sh: \"$argument\" is no number of seconds, campaign (${campaigns[*]}) or folder of earlier campaigns" >&2
    exit 2
  fi
done
[[ ${#chosen[@]} -gt 0 ]] || chosen=("${campaigns[@]}")
# Findings of earlier campaigns are not overwritten.
for name in "${chosen[@]}"; do
  if [[ -e $build/out/$name ]]; then
    echo "afl.sh: $build/out/$name holds an earlier campaign: move it away (and pass it to join its queue)" >&2
    exit 2
  fi
done
export AFL_USE_ASAN=1 AFL_USE_UBSAN=1
CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$root/fuzz/afl" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for name in "${chosen[@]}"; do targets+=(--target "$(target_of "$name")"); done
cmake --build "$build" -j4 "${targets[@]}" >/dev/null
for name in "${chosen[@]}"; do
  rm -rf "$build/seeds/$name"
  seeds_of "$name" "$build/seeds/$name"
  if [[ -n $earlier && -d $earlier/$name/default/queue ]]; then
    for file in "$earlier/$name"/default/queue/id:*; do cp "$file" "$build/seeds/$name/earlier-${file##*/id:}"; done
  fi
done

# The machine is shared: no core of its own (AFL_NO_AFFINITY), and CPU
# frequency left as it is.
export AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_NO_UI=1 AFL_SKIP_CRASHES=1
pids=()
mkdir -p "$build/out"
for name in "${chosen[@]}"; do
  # shellcheck disable=SC2046  # the dictionaries' options, split as words
  afl-fuzz -i "$build/seeds/$name" -o "$build/out/$name" -m none -t 1000 -V "$seconds" \
    $(dictionaries_of "$name") -- "$build/$(target_of "$name")" @@ >"$build/$name.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for name in "${chosen[@]}"; do
  stats=$build/out/$name/default/fuzzer_stats
  echo "$name:"
  grep -E '^(run_time|execs_done|execs_per_sec|bitmap_cvg|edges_found|total_edges|saved_crashes|saved_hangs|corpus_count) ' "$stats" || status=1
done
exit $status
