# tritree-dist's command lines, and tritree's with --alignment.
# NAME [status=N] [in=TEXT] [out=TEXT] [err=TEXT] $ COMMAND
# As in tritree.tst; $DIST is tritree-dist. five.fa: A B C D E, 10 sites,
# D and E sharing none: p-distances A-B 0.1, A-C 0.3, B-C 0.2, C-D 0.2,
# B-E 0.2, C-E 0.4, the rest 0, D-E missing. five.* hold it in each format.

help out=@expected/tritree-dist-help.out $ $DIST --help
version out="tritree-dist 1.1.0\n" $ $DIST --version

# The distances, a pair that shares no site left missing and said so once.
p-distances out=@expected/tritree-dist-p.out err=@expected/tritree-dist-p.err $ $DIST --model p $DATA/alignments/five.fa
standard-input out=@expected/tritree-dist-p.out err=@expected/tritree-dist-p.err $ $DIST --model p <$DATA/alignments/five.fa
every-format out=@expected/tritree-dist-formats.out $ for f in five.phy five.nex five.aln five.sto five.fa.gz; do $DIST -q --model p $DATA/alignments/$f 2>/dev/null; done
pairs out=@expected/tritree-dist-pairs.out err=@expected/tritree-dist-p.err $ $DIST --model p --output-format pairs $DATA/alignments/five.fa
table out=@expected/tritree-dist-table.out err=@expected/tritree-dist-p.err $ $DIST --model p --output-format table $DATA/alignments/five.fa
min-sites out=@expected/tritree-dist-min-sites.out err=@expected/tritree-dist-min-sites.err $ $DIST --model p --min-sites 6 $DATA/alignments/five.fa
protein-default out=@expected/tritree-dist-protein.out $ $DIST $DATA/alignments/four_proteins.fa
saturated-capped out=@expected/tritree-dist-capped.out err=@expected/tritree-dist-capped.err $ $DIST --model jc69 --saturated cap:5 --bootstrap 2 --seed 5 $DATA/alignments/five.fa

# Bootstrap replicates: datasets that tritree reads, the same for a seed on
# any number of threads.
bootstrap-datasets out="3\n" $ $DIST -q --bootstrap 3 $DATA/alignments/five.fa 2>/dev/null | $TRITREE --method nj --datasets all 2>/dev/null | wc -l
bootstrap-threads out="same\n" $ a=$($DIST -q --bootstrap 20 --seed 7 --threads 1 $DATA/alignments/five.fa 2>&1); b=$($DIST -q --bootstrap 20 --seed 7 --threads 4 $DATA/alignments/five.fa 2>&1); [ "$a" = "$b" ] && echo same

# Bad alignments and bad command lines; nothing written to -o.
unequal-lengths status=1 err="tritree-dist: line 3: the sequence of \"B\" has 9 sites, but that of \"A\" has 10\nno out.txt\n" $ $DIST -o out.txt $DATA/alignments/unequal.fa; s=$?; [ -e out.txt ] || echo "no out.txt" >&2; exit $s
no-file status=1 err="tritree-dist: cannot open \"nothing.fa\": No such file or directory\n" $ $DIST nothing.fa
model-of-other-alphabet status=1 err="tritree-dist: --model lg measures protein, but the alignment is DNA (give --alphabet if it was told wrong)\n" $ $DIST --model lg $DATA/alignments/five.fa
unknown-model status=2 err=@expected/tritree-dist-unknown-model.err $ $DIST --model hky $DATA/alignments/five.fa
bad-values status=2 err=@expected/tritree-dist-bad-values.err $ for o in --gamma=0 --min-sites=0 --saturated=cap:x --bootstrap=0 --seed=-1; do $DIST $o $DATA/alignments/five.fa; done; exit 2
seed-without-bootstrap status=2 err="tritree-dist: --seed needs --bootstrap; see tritree-dist --help\n" $ $DIST --seed 3 $DATA/alignments/five.fa

# tritree --alignment: the tree of the distances (mvr-fill refined by
# interchanges unless told), with --bootstrap labelled with its support.
alignment-tree out=@expected/tritree-alignment.out err=@expected/tritree-alignment.err $ $TRITREE --alignment $DATA/alignments/five.fa
alignment-unrefined out=@expected/tritree-alignment-unrefined.out err=@expected/tritree-alignment.err $ $TRITREE --alignment $DATA/alignments/five.fa --refine none
alignment-method out=@expected/tritree-alignment-nj.out err=@expected/tritree-alignment.err $ $TRITREE --alignment $DATA/alignments/five.fa --method nj --model k2p
alignment-bootstrap out=@expected/tritree-alignment-bootstrap.out err=@expected/tritree-alignment-bootstrap.err $ $TRITREE --alignment $DATA/alignments/five.fa --bootstrap 20 --seed 3 --replicate-trees trees.nwk --root midpoint && wc -l <trees.nwk
alignment-bootstrap-threads out="same\n" $ a=$($TRITREE --alignment $DATA/alignments/five.fa --bootstrap 30 --threads 1 --metric tbe 2>&1); b=$($TRITREE --alignment $DATA/alignments/five.fa --bootstrap 30 --threads 4 --metric tbe 2>&1); [ "$a" = "$b" ] && echo same
alignment-and-file status=2 err="tritree: --alignment takes the place of FILE: give one of them; see tritree --help\n" $ $TRITREE --alignment $DATA/alignments/five.fa $DATA/five.txt
model-without-alignment status=2 err="tritree: --model needs --alignment; see tritree --help\n" $ $TRITREE --model k2p $DATA/five.txt
alignment-with-replicates status=2 err="tritree: --alignment makes its own replicates: give --bootstrap, not --replicates; see tritree --help\n" $ $TRITREE --alignment $DATA/alignments/five.fa --replicates $DATA/five.txt

# Bad alignments of every kind: one line naming the problem and where,
# status 1, nothing on standard output.
bad-empty status=1 in="" err="tritree-dist: the input is empty: expected an alignment in FASTA, PHYLIP, NEXUS, Clustal or Stockholm format\n" $ $DIST
bad-binary status=1 in="\x7fELF\x02\x01\x01\x00" err="tritree-dist: the input starts with \"\\x7fELF\\x02\\x01\\x01\\x00\", which begins no alignment: expected FASTA ('>'), PHYLIP (the number of sequences), NEXUS (#NEXUS), Clustal (CLUSTAL) or Stockholm (# STOCKHOLM 1.0)\n" $ $DIST
bad-truncated-gzip status=1 err="tritree-dist: the gzip data ends before its end (truncated file?)\n" $ head -c 40 $DATA/alignments/five.fa.gz | $DIST
bad-phylip-short status=1 in="5 10\nA ACGTACGTAC\nB ACGTACGTAA\n" err="tritree-dist: the input ends before sequence 3 of 5\n" $ $DIST
bad-duplicate-name status=1 in=">A\nACGT\n>A\nACGT\n" err="tritree-dist: line 3, column 2: the name \"A\" is given twice, first on line 1\n" $ $DIST
bad-long-name status=1 err="tritree-dist: line 1, column 2: the name \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\" is longer than 65536 bytes, the longest a name may be\n" $ { printf '>'; head -c 100000000 /dev/zero | tr '\0' a; printf '\nACGT\n'; } | $DIST
