#!/usr/bin/env bash
# AFL++ campaigns on the two programs, tritree and tritree-complete, side by
# side on one core each. Not run by CI: it takes SECONDS (default 1800) and
# two cores.
#   fuzz/afl.sh [SECONDS [EARLIER]]  build, make the seeds, run both campaigns;
#                                    with the output folder of earlier ones,
#                                    their queues join the seeds
#   fuzz/afl.sh seeds DIR            only write the seeds to DIR/tritree and
#                                    DIR/tritree-complete
# Needs Debian's afl++ (afl-fuzz, afl-clang-fast), gzip, zstd and bzip2.
#
# The targets (fuzz/afl/harness.cpp) run a program's main() on the input AFL
# gives: its first three bytes choose the method, threads, layout, datasets,
# --failed-as and the program's own options, the rest is the program's
# input. They are built in build-afl/, outside the repository, with AFL's
# compiler, AddressSanitizer and UndefinedBehaviorSanitizer, and reading
# blocks of 16 bytes. A run that crashes, takes longer than the timeout
# (1 s: the inputs are small) or breaks a promise of the programs (exit
# status 0 or 1; no result on standard output of a failed single-dataset
# run; a failed run says why; a successful one writes a result; see the
# harness) is kept in build-afl/out/PROGRAM/default/crashes or hangs. To see
# what a kept input does:
#   TRITREE_AFL_SHOW=1 build-afl/afl-tritree build-afl/out/tritree/default/crashes/id:...
# The campaigns' figures (executions, speed, edges found, crashes, hangs)
# are printed at the end, from each campaign's fuzzer_stats.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-afl

# The selector bytes: method (triangle nj bionj mvr mvr-fill = 0..4) plus 5
# for two threads, 10 for three; layout (default square lower upper strict
# pairs table = 0..6) plus 7 times the datasets choice (none 2 all 3) plus
# 28 for --failed-as; the program's own options (tritree: 1 negative as
# zero, 2 quote all; tritree-complete: 1 drop unplaced, 2 times the output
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

if [[ ${1:-} == seeds ]]; then
  write_seeds "$2/tritree"
  write_seeds "$2/tritree-complete"
  exit 0
fi

seconds=${1:-1800}
earlier=${2:+$(cd "$2" && pwd)}
# Findings of earlier campaigns are not overwritten.
if [[ -e $build/out ]]; then
  echo "afl.sh: $build/out holds earlier campaigns: move it away (and pass it to join their queues)" >&2
  exit 2
fi
export AFL_USE_ASAN=1 AFL_USE_UBSAN=1
CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$root/fuzz/afl" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target afl-tritree afl-tritree-complete >/dev/null
rm -rf "$build/seeds"
for program in tritree tritree-complete; do
  write_seeds "$build/seeds/$program"
  if [[ -n $earlier ]]; then
    for file in "$earlier/$program"/default/queue/id:*; do cp "$file" "$build/seeds/$program/earlier-${file##*/id:}"; done
  fi
done

# The machine is shared: no core of its own (AFL_NO_AFFINITY), and CPU
# frequency left as it is.
export AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_NO_UI=1 AFL_SKIP_CRASHES=1
pids=()
mkdir -p "$build/out"
for program in tritree tritree-complete; do
  afl-fuzz -i "$build/seeds/$program" -o "$build/out/$program" -m none -t 1000 -V "$seconds" \
    -x "$root/fuzz/tokens.dict" -- "$build/afl-$program" @@ >"$build/$program.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for program in tritree tritree-complete; do
  stats=$build/out/$program/default/fuzzer_stats
  echo "$program:"
  grep -E '^(run_time|execs_done|execs_per_sec|bitmap_cvg|edges_found|total_edges|saved_crashes|saved_hangs|corpus_count) ' "$stats" || status=1
done
exit $status
