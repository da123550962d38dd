# tritree's command lines.
# NAME [status=N] [in=TEXT] [out=TEXT] [err=TEXT] $ COMMAND
# The command runs under bash in an empty directory, with $TRITREE,
# $COMPLETE, $SUPPORT and $DATA (data/ here); what a case does not give is
# expected empty, and status 0. TEXT is "..." with C escapes, or @FILE. See
# end_to_end.py.

# The command line: help, version, option errors (status 2), arguments.
help out=@expected/tritree-help.out $ $TRITREE --help
version out="tritree 1.1.0\n" $ $TRITREE --version
version-complete out="tritree-complete 1.1.0\n" $ $COMPLETE -V
unknown-option status=2 err="tritree: unknown option \"--bogus\"; see tritree --help\n" $ $TRITREE --bogus $DATA/five.txt
unknown-short-option status=2 err="tritree: unknown option \"-x\"; see tritree --help\n" $ $TRITREE -qx $DATA/five.txt
missing-value status=2 err="tritree: the option \"--format\" needs a value; see tritree --help\n" $ $TRITREE $DATA/five.txt --format
option-takes-no-value out="status 2\nstatus 2\nstatus 2\n" err=@expected/option-takes-no-value.err $ for o in --quiet=yes --help=x --progress=1; do $TRITREE $o $DATA/five.txt; echo "status $?"; done
bad-format status=2 err="tritree: --format must be square, lower, upper, strict, pairs or table, not \"phylip\"; see tritree --help\n" $ $TRITREE --format=phylip $DATA/five.txt
bad-threads status=2 err="tritree: --threads must be a whole number from 1 to 1024, not \"many\"; see tritree --help\n" $ $TRITREE --threads=many $DATA/five.txt
bad-datasets status=2 err="tritree: --datasets must be all or a whole number of at least 1, not \"0\"; see tritree --help\n" $ $TRITREE --datasets 0 $DATA/five.txt
method-unknown status=2 err="tritree: --method must be triangle, nj, bionj, mvr or mvr-fill, not \"upgma\"; see tritree --help\n" $ $TRITREE --method=upgma $DATA/five.txt
refine-unknown status=2 err="tritree: --refine must be none or nni, not \"spr\"; see tritree --help\n" $ $TRITREE --method nj --refine spr $DATA/five.txt
refine-triangle status=2 err="tritree: --refine refines the trees of nj, bionj, mvr and mvr-fill, not triangle's; see tritree --help\n" $ $TRITREE --refine nni $DATA/five.txt
bad-quote status=2 err="tritree: --quote must be needed or all, not \"some\"; see tritree --help\n" $ $TRITREE --quote=some $DATA/five.txt
option-of-tritree-complete status=2 err="tritree: unknown option \"--drop-unplaced\"; see tritree --help\n" $ $TRITREE --drop-unplaced $DATA/five.txt
extra-argument out=@expected/extra-argument.out err=@expected/extra-argument.err $ $TRITREE $DATA/five.txt out.nwk; status=$?; [ -e out.nwk ] && echo "out.nwk was written"; exit $status
unknown-option-did-you-mean status=2 err="tritree: unknown option \"--metod=nj\"; see tritree --help; did you mean --method?\n" $ $TRITREE --metod=nj $DATA/five.txt
unknown-option-did-you-mean-plural status=2 err="tritree: unknown option \"--negative-as-zeros\"; see tritree --help; did you mean --negative-as-zero?\n" $ $TRITREE --negative-as-zeros $DATA/five.txt
unknown-option-did-you-mean-dash status=2 err="tritree: unknown option \"--method-nj\"; see tritree --help; did you mean --method?\n" $ $TRITREE --method-nj $DATA/five.txt
# A file named like one of the options does not hide it; after -- it is read.
file-named-like-an-option out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ cp $DATA/five.txt ./-m.txt; $TRITREE -m.txt
file-named-like-an-option-after-dashes out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ cp $DATA/five.txt ./-m.txt; $TRITREE -- -m.txt
file-named-like-a-known-option out="Usage: tritree [OPTION]... [FILE]\n" $ cp $DATA/five.txt ./--help; $TRITREE --help >help.txt; head -n 1 help.txt
file-named-like-a-known-option-after-dashes out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ cp $DATA/five.txt ./--help; $TRITREE -- --help
dash-is-standard-input out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE - <$DATA/five.txt

# Every program alike: a mistyped option, the beginning of several, a pipe
# whose reader is gone (the FIFO opened for reading and writing on
# descriptor 3, for writing on 4, and then 3 closed), an output it cannot
# make.
every-program-mistyped-option out="2\n2\n2\n2\n" err=@expected/mistyped-option.err $ for p in $TRITREE $COMPLETE $SUPPORT $DIST; do $p --thraeds=2; echo $?; done
# A usage error says nothing of standard output, even when it is closed.
usage-error-output-closed out="2\n2\n2\n2\n" err=@expected/mistyped-option.err $ for p in $TRITREE $COMPLETE $SUPPORT $DIST; do ($p --thraeds=2 >&-); echo $?; done
every-program-ambiguous-option out="2\n2\n2\n2\n" err=@expected/ambiguous-option.err $ for c in "$TRITREE --me" "$COMPLETE --o=x" "$SUPPORT --r" "$DIST --m"; do $c; echo $?; done
every-program-pipe-without-reader out="1\n1\n1\n1\n" err=@expected/pipe-without-reader.err $ mkfifo fifo; exec 3<>fifo 4>fifo 3<&-; cd $DATA; for c in "$TRITREE five.txt" "$COMPLETE five.txt" "$SUPPORT --tree support_main.nwk --replicates support_main.nwk" "$DIST alignments/four_proteins.fa"; do $c >&4; echo $?; done
every-program-unwritable-output out="1\n1\n1\n1\n" err=@expected/unwritable-output.err $ cd $DATA; for c in "$TRITREE five.txt" "$COMPLETE five.txt" "$SUPPORT --tree support_main.nwk --replicates support_main.nwk" "$DIST alignments/four_proteins.fa"; do $c -o /nonexistent/dir/x; echo $?; done

# Layouts, and the hint at the likely layout when the matrix is not square.
lower out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --format lower $DATA/lower.txt
lower-diagonal out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --format lower $DATA/lower_diagonal.txt
upper out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --format upper $DATA/upper.txt
upper-diagonal out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --format=upper $DATA/upper_diagonal.txt
strict out="('T one':1.00000,T2:2.00000,(T5:1.00000,(T3xxxxxxx3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --format strict $DATA/strict.txt
hint-lower status=1 err="tritree: record 1 of 5 (\"T1\"), distance 1 of 5: \"T2\" is not a number (is it a lower-triangular matrix? try --format lower)\n" $ $TRITREE $DATA/lower.txt
hint-upper status=1 err="tritree: record 2 of 5 (\"T2\"), distance 5 of 5: \"T3\" is not a number (is it an upper-triangular matrix? try --format upper)\n" $ $TRITREE $DATA/upper_diagonal.txt
hint-strict status=1 err="tritree: record 1 of 5 (\"T\"), distance 1 of 5: \"one\" is not a number (are its names in 10 columns? try --format strict)\n" $ $TRITREE $DATA/strict.txt

# Past the first MiB, which the layouts are tried on, no layout is hinted
# that was not tried as far as the failing record: read in 10 columns, this
# matrix fails at the same place.
no-hint-past-first-mib status=1 err=@expected/no-hint-past-first-mib.err $ awk 'BEGIN { n = 1200; print n; for (i = 1; i <= n; i++) { printf "T%09d", i; for (j = 1; j <= n; j++) printf " %s", i == 1000 && j == 5 ? "x" : i == j ? 0 : 1; printf "\n" } }' >big.txt; $TRITREE big.txt

# Pair lists and tables: the same tree as the square matrix they hold, from
# a file, compressed, or as datasets.
pairs out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --format pairs $DATA/five_pairs.tsv
pairs-spaces out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ tr '\t' ' ' <$DATA/five_pairs.tsv | $TRITREE --format=pairs
pairs-csv-header-both-ways out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ { echo query,reference,distance; tr '\t' , <$DATA/five_pairs.tsv; awk -F'\t' '{print $2 "," $1 "," $3}' $DATA/five_pairs.tsv; } | $TRITREE --format pairs
pairs-compressed out=@expected/pairs-compressed.out $ for c in gzip bzip2 zstd; do $c -q -c $DATA/five_pairs.tsv | $TRITREE --format pairs; done
pairs-datasets status=1 out=@expected/pairs-datasets.out $ { cat $DATA/five_pairs.tsv; printf '\nA B 1\n\n\n'; cat $DATA/five_pairs.tsv; } | $TRITREE --format pairs --datasets all
pairs-missing out="(T2:2.00000,T3:4.00000,(T1:1.00000,T4:5.00000):0.00000);\n" $ a=$(grep -v T5 $DATA/five_pairs.tsv | grep -v 'T3.T4' | $TRITREE --format pairs); b=$(printf '4\nT1 0 3 5 6\nT2 3 0 6 7\nT3 5 6 0 -1\nT4 6 7 -1 0\n' | $TRITREE); echo "$a"; [ "$a" = "$b" ]
table out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --format table $DATA/five_table.csv
table-tabs out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ tr , '\t' <$DATA/five_table.csv | $TRITREE --format table
table-datasets out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ cat $DATA/five_table.csv $DATA/five_table.csv | gzip | $TRITREE --format table --datasets all
table-diagonal-ignored out="(A:0.00000,B:1.00000,C:2.00000);\n" $ printf '3\nA inf 1 2\nB 1 nan 3\nC 2 3 -inf\n' | $TRITREE
table-diagonal-ignored-lower out="(A:0.00000,B:1.00000,C:2.00000);\n" $ printf '3\nA inf\nB 1 nan\nC 2 3 -inf\n' | $TRITREE --format lower
table-diagonal-ignored-upper out="(A:0.00000,B:1.00000,C:2.00000);\n" $ printf '3\nA inf 1 2\nB nan 3\nC -inf\n' | $TRITREE --format upper
table-diagonal-ignored-table out="(A:0.00000,B:1.00000,C:2.00000);\n" $ printf ',A,B,C\nA,inf,1,2\nB,1,nan,3\nC,2,3,-inf\n' | $TRITREE --format table

# Compressed input: by file, on standard input, cut short.
gzip-file out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ gzip -c $DATA/five.txt >five.txt.gz; $TRITREE five.txt.gz
gzip-standard-input status=1 out=@expected/gzip-standard-input.out $ gzip -c $DATA/three_datasets.txt | $TRITREE --datasets all
bzip2 out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ bzip2 -c $DATA/five.txt | $TRITREE
zstd out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ zstd -q -c $DATA/five.txt | $TRITREE
gzip-truncated status=1 err="tritree: the gzip data ends before its end (truncated file?)\n" $ gzip -c $DATA/five.txt | head -c 40 | $TRITREE
# Bytes after a compressed matrix that cannot be decoded: a dataset whose
# text is whole gives its tree, and the error names the next one; a single
# matrix fails on them, as it always has. What follows the datasets asked
# for is not read.
compressed-then-other-datasets status=1 out=@expected/compressed-then-other-datasets.out err=@expected/compressed-then-other-datasets.err $ { gzip -c $DATA/five.txt; bzip2 -c $DATA/five.txt; } | $TRITREE --datasets all
compressed-then-other-datasets-file status=1 out=@expected/compressed-then-other-datasets-file.out err=@expected/compressed-then-other-datasets-file.err $ { gzip -c $DATA/five.txt; zstd -q -c $DATA/five.txt; } >in; $TRITREE --datasets all --threads 2 in
compressed-then-other-datasets-second status=1 out=@expected/compressed-then-other-datasets-second.out err=@expected/compressed-then-other-datasets-second.err $ { zstd -q -c $DATA/five.txt; gzip -c $DATA/five.txt; } | $TRITREE --datasets 2
compressed-then-garbage status=1 out=@expected/compressed-then-garbage.out err=@expected/compressed-then-garbage.err $ { gzip -c $DATA/five.txt; echo garbage; } | $TRITREE --datasets all
compressed-then-truncated status=1 out=@expected/compressed-then-truncated.out err=@expected/compressed-then-truncated.err $ { gzip -c $DATA/five.txt; gzip -c $DATA/five.txt; gzip -c $DATA/five.txt | head -c 30; } | $TRITREE --datasets all
compressed-then-other-single status=1 err="tritree: the gzip data is followed by bytes that are not gzip\n" $ { gzip -c $DATA/five.txt; bzip2 -c $DATA/five.txt; } >in; $TRITREE in
compressed-then-other-first-dataset status=1 err="tritree: the gzip data is followed by bytes that are not gzip\n" $ { gzip -c $DATA/five.txt; bzip2 -c $DATA/five.txt; } >in; $TRITREE --datasets 1 in
compressed-then-other-after-those-asked-for out=@expected/compressed-then-other-after-those-asked-for.out $ { gzip -c $DATA/five.txt; gzip -c $DATA/five.txt; bzip2 -c $DATA/five.txt; } | $TRITREE --datasets 2

# Several datasets in one input.
datasets-default-first-only out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE $DATA/three_datasets.txt
datasets-two status=1 out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\nWARNING: less than 3 sequences in Yt Warning: impossible to compute phylogenetic tree !\n" $ $TRITREE --datasets 2 $DATA/three_datasets.txt
datasets-all status=1 out=@expected/datasets-all.out $ $TRITREE --datasets all --threads 2 $DATA/three_datasets.txt
datasets-malformed status=1 out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" err="tritree: dataset 2: record 2 of 3 (\"Q\"), distance 3 of 3: \"x\" is not a number\n" $ $TRITREE --datasets all $DATA/bad_second_dataset.txt
# With failures: the results of the others are kept with -o, and
# --failed-as holds each failed dataset's place; then tritree's notices go to
# standard error, and each failed dataset is named there.
datasets-failures-output-file status=1 out=@expected/datasets-failures-output-file.out err="tritree: dataset 2: no tree was built\n" $ $TRITREE --datasets all -o out.nwk --threads 2 $DATA/three_datasets.txt; status=$?; cat out.nwk; exit $status
datasets-failures-nj-output-file status=1 out=@expected/datasets-failures-nj-output-file.out err=@expected/datasets-failures-nj-output-file.err $ cat $DATA/averaged.txt $DATA/disconnected.txt $DATA/six_additive.txt | $TRITREE --method nj --datasets all --threads 2 -o out.nwk; status=$?; cat out.nwk; exit $status
datasets-failed-as status=1 out=@expected/datasets-failed-as.out err=@expected/datasets-failed-as.err $ $TRITREE --datasets all --failed-as ";" $DATA/three_datasets.txt
datasets-failed-as-nj-output-file status=1 out=@expected/datasets-failed-as-nj-output-file.out err=@expected/datasets-failed-as-nj-output-file.err $ cat $DATA/averaged.txt $DATA/disconnected.txt $DATA/six_additive.txt | $TRITREE --method nj --datasets all --threads 2 --failed-as=- -o out.nwk; status=$?; cat out.nwk; exit $status
# A file is left alone when nothing is written to it; --failed-as lines are written.
datasets-all-failed-output-file status=1 out=@expected/datasets-all-failed-output-file.out err="tritree: dataset 1: no tree was built\n" $ echo "old tree" >out.nwk; $TRITREE --datasets all -o out.nwk $DATA/two_taxa.txt; status=$?; cat out.nwk; exit $status
datasets-all-failed-as-output-file status=1 out=";\n" err=@expected/datasets-all-failed-as-output-file.err $ echo "old tree" >out.nwk; $TRITREE --datasets all --failed-as ";" -o out.nwk $DATA/two_taxa.txt; status=$?; cat out.nwk; exit $status
# Input that stops the run: the results before it are kept.
datasets-malformed-output-file status=1 out=@expected/datasets-malformed-output-file.out err=@expected/datasets-malformed-output-file.err $ $TRITREE --datasets all -o out.nwk $DATA/bad_second_dataset.txt; status=$?; cat out.nwk; exit $status
# One dataset: --failed-as in place of its tree, which is otherwise nothing.
failed-as-one-dataset status=1 out=";\n" err="WARNING: less than 3 sequences in Yt Warning: impossible to compute phylogenetic tree !\n" $ $TRITREE --failed-as ";" $DATA/two_taxa.txt
# A range of datasets: those before it are read (their errors stop the run)
# but not built, and messages number the datasets as the file does.
datasets-range status=1 out=@expected/datasets-range.out err=@expected/datasets-range.err $ cat $DATA/averaged.txt $DATA/two_taxa.txt $DATA/unplaced.txt >three.txt; $TRITREE --datasets 2-3 three.txt
datasets-range-beyond out=@expected/datasets-range-beyond.out err=@expected/datasets-range-beyond.err $ cat $DATA/averaged.txt $DATA/two_taxa.txt $DATA/unplaced.txt >three.txt; $TRITREE --datasets 3-9 --threads 2 three.txt
datasets-range-failed-output-file status=1 out=@expected/datasets-range-failed-output-file.out err="tritree: dataset 2: no tree was built\n" $ cat $DATA/averaged.txt $DATA/two_taxa.txt $DATA/unplaced.txt >three.txt; $TRITREE --datasets 2-2 -o out.nwk three.txt; status=$?; [ -e out.nwk ] && echo "out.nwk was written"; exit $status
datasets-range-last out=@expected/datasets-range-last.out err=@expected/datasets-range-last.err $ cat $DATA/averaged.txt $DATA/two_taxa.txt $DATA/unplaced.txt >three.txt; $TRITREE --datasets 3-3 three.txt
datasets-range-nj status=1 out=@expected/datasets-range-nj.out err=@expected/datasets-range-nj.err $ cat $DATA/averaged.txt $DATA/disconnected.txt $DATA/six_additive.txt | gzip | $TRITREE --method nj --datasets 2-3 --threads 2
datasets-range-pairs out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ { printf 'A B 1\n\n'; cat $DATA/five_pairs.tsv; } | $TRITREE --format pairs --datasets 2-2
datasets-range-malformed-before status=1 err="tritree: dataset 2: record 2 of 3 (\"Q\"), distance 3 of 3: \"x\" is not a number\n" $ $TRITREE --datasets 3-3 $DATA/bad_second_dataset.txt
datasets-range-past-the-end status=1 err="tritree: --datasets 4-5: the input holds only 3 datasets\n" $ $TRITREE --datasets 4-5 $DATA/three_datasets.txt
datasets-range-past-a-single-matrix status=1 err="tritree: --datasets 2-2: the input holds only 1 dataset\n" $ $TRITREE --datasets 2-2 $DATA/five.txt
bad-datasets-range out="status 2\nstatus 2\nstatus 2\nstatus 2\n" err=@expected/bad-datasets-range.err $ for v in 0-2 3-2 2- 1-x; do $TRITREE --datasets $v $DATA/five.txt; echo "status $?"; done
# --replicates: the main tree labelled with the support of its branches
# (worked out by hand: {E,F} in 2 of the 3 replicates that judge it, {D,E,F}
# in 4 of 4, {A,B} in 2 of 4). Replicate 4 gives no tree, replicate 5 lacks
# F and so cannot judge {E,F}, replicate 6 holds 3 taxa and is skipped.
replicates out=@expected/replicates.out err=@expected/replicates.err $ $TRITREE --replicates $DATA/six_replicates.txt --threads 3 --replicate-trees trees.nwk --failed-as - -o out.nwk $DATA/six_additive.txt && cat out.nwk trees.nwk
replicates-nj-percent-standard-input out=@expected/replicates-nj-percent-standard-input.out err=@expected/replicates-nj-percent-standard-input.err $ gzip -c $DATA/six_replicates.txt | $TRITREE $DATA/six_additive.txt --method nj --percent --replicates - --threads 2
# --quote all quotes the names, not the support labels, which are no names.
replicates-quote-all out="('A':8.00000,'B':9.00000,('C':1.00000,('D':9.00000,('E':9.00000,'F':3.00000)0.667:2.00000)1:4.00000)0.5:1.00000);\n" $ $TRITREE --replicates $DATA/six_replicates.txt --quote all $DATA/six_additive.txt 2>/dev/null
# With --root, the labelled main tree is rooted, each label kept on its split; the replicates are compared as built.
replicates-rooted out=@expected/replicates-rooted.out err="tritree: the outgroup name \"Z\" is not in the tree\n" $ for r in outgroup:A midpoint outgroup:Z; do $TRITREE --replicates $DATA/six_replicates.txt --root $r $DATA/six_additive.txt 2>err || echo "status $?"; grep outgroup err >&2; done
# The same bytes as tritree-support from the trees as written, even where
# the root halves a length that ends in 5 at the fifth decimal (8.33125).
replicates-rooted-as-support out=@expected/replicates-rooted-as-support.out $ $TRITREE --method nj $DATA/six_noisy.txt >main.nwk; $TRITREE --method nj --datasets all $DATA/six_replicates.txt 2>/dev/null >trees.nwk; for r in outgroup:A outgroup:D,E; do $TRITREE --method nj --replicates $DATA/six_replicates.txt --root $r $DATA/six_noisy.txt 2>/dev/null; $SUPPORT --tree main.nwk --replicates trees.nwk --root $r 2>/dev/null; done
# Nothing is written when the main build fails, a replicate cannot be
# compared, the replicates' input stops the run, or no replicate counts.
replicates-refused-main-fails status=1 out="old\nold\n" err=@expected/replicates-refused-main-fails.err $ echo old >out.nwk; echo old >trees.nwk; $TRITREE -o out.nwk --replicate-trees trees.nwk --replicates $DATA/six_additive.txt $DATA/two_taxa.txt; status=$?; cat out.nwk trees.nwk; exit $status
replicates-refused-other-taxa status=1 out="old\nold\n" err=@expected/replicates-refused-other-taxa.err $ echo old >out.nwk; echo old >trees.nwk; { cat $DATA/six_additive.txt; sed 's/^F /G /' $DATA/six_additive.txt; } >g.txt; $TRITREE -o out.nwk --replicate-trees trees.nwk --replicates g.txt $DATA/six_additive.txt; status=$?; cat out.nwk trees.nwk; exit $status
replicates-refused-malformed status=1 out="old\nold\n" err=@expected/replicates-refused-malformed.err $ echo old >out.nwk; echo old >trees.nwk; $TRITREE -o out.nwk --replicate-trees trees.nwk --replicates $DATA/bad_second_dataset.txt $DATA/five.txt; status=$?; cat out.nwk trees.nwk; exit $status
replicates-refused-failed-replicate status=1 out="old\nold\n" err=@expected/replicates-refused-failed-replicate.err $ echo old >out.nwk; echo old >trees.nwk; tail -n 4 $DATA/six_replicates.txt >three.txt; $TRITREE -o out.nwk --replicate-trees trees.nwk --replicates three.txt $DATA/six_additive.txt; status=$?; cat out.nwk trees.nwk; exit $status
# Nor when the labelled tree cannot be rooted as asked.
replicates-root-not-in-tree status=1 err="tritree: the outgroup name \"X\" is not in the tree\n" $ $TRITREE --replicates $DATA/six_additive.txt --root outgroup:X -o out.nwk --replicate-trees trees.nwk $DATA/six_additive.txt; status=$?; ls -A; exit $status
# The outputs of a run go out together or not at all: a file that cannot be
# written (a full device, a file past `ulimit -f`) leaves the others as
# they were, no temporary file behind, and the tree unprinted.
outputs-trees-full-tree-unprinted status=1 err="tritree: cannot write to \"/dev/full\": No space left on device\n" $ $TRITREE --replicates $DATA/six_additive.txt --replicate-trees /dev/full $DATA/six_additive.txt
outputs-trees-full-file-kept status=1 out="old\nout.nwk\n" err="tritree: cannot write to \"/dev/full\": No space left on device\n" $ echo old >out.nwk; $TRITREE --replicates $DATA/six_additive.txt -o out.nwk --replicate-trees /dev/full $DATA/six_additive.txt; status=$?; cat out.nwk; ls -A; exit $status
outputs-main-full-trees-kept status=1 out="old\ntrees.nwk\n" err="tritree: cannot write to \"/dev/full\": No space left on device\n" $ echo old >trees.nwk; $TRITREE --replicates $DATA/six_additive.txt -o /dev/full --replicate-trees trees.nwk $DATA/six_additive.txt; status=$?; cat trees.nwk; ls -A; exit $status
outputs-file-size-limit out="failed\nold\nout.nwk\n" $ for i in $(seq 30); do cat $DATA/six_additive.txt; done >r.txt; echo old >out.nwk; { (ulimit -f 1; exec $TRITREE --replicates r.txt -o out.nwk --replicate-trees trees.nwk $DATA/six_additive.txt); } 2>/dev/null || echo failed; rm r.txt; cat out.nwk; ls -A
outputs-bootstrap-trees-full-tree-unprinted status=1 err=@expected/outputs-bootstrap-trees-full-tree-unprinted.err $ $TRITREE --alignment $DATA/alignments/five.fa --bootstrap 5 --seed 3 --replicate-trees /dev/full
# The same file twice, however spelled, would lose one of the outputs.
outputs-same-file out="status 2\nstatus 2\nstatus 2\nstatus 2\n" err=@expected/outputs-same-file.err $ touch x.nwk; ln -s x.nwk link.nwk; for pair in "x.nwk ./x.nwk" "link.nwk x.nwk" "new.nwk sub/../new.nwk" "new.nwk .//new.nwk"; do set -- $pair; $TRITREE --replicates $DATA/six_additive.txt -o $1 --replicate-trees $2 $DATA/six_additive.txt; echo "status $?"; done
bad-replicates-options out="status 2\nstatus 2\nstatus 2\nstatus 2\nstatus 2\n" err=@expected/bad-replicates-options.err $ for a in "--metric tbe" "--replicate-trees t.nwk" "--replicates $DATA/five.txt --datasets all" "--replicates $DATA/five.txt --metric xy" "--replicates -"; do $TRITREE $a <$DATA/five.txt; echo "status $?"; done
# The progress line counts datasets in the singular and plural; the second
# matrix comes after the first second.
progress-plurals err="\rtritree: 0 datasets done, 0 MiB read\x1b[K\r\x1b[K\rtritree: 1 dataset done, 0 MiB read\x1b[K\r\x1b[K\rtritree: 2 datasets done, 0 MiB read\x1b[K\r\x1b[K" $ (cat $DATA/five.txt; sleep 1.2; cat $DATA/five.txt) | $TRITREE --datasets all --threads 1 --progress >/dev/null

# Methods: the triangle method keeps its messages' streams and bytes; the
# neighbor-joining family writes one line per message on standard error.
method-triangle status=1 out=@expected/method-triangle.out err="WARNING: 5 T5 cannot be placed in the tree! " $ cat $DATA/averaged.txt $DATA/two_taxa.txt $DATA/unplaced.txt | $TRITREE --method triangle --datasets all
method-nj out="(A:8.00000,B:9.00000,(C:1.00000,(D:9.00000,(E:9.00000,F:3.00000):2.00000):4.00000):1.00000);\n" $ $TRITREE --method nj $DATA/six_additive.txt
method-bionj out="(A:8.74800,(D:8.47764,(E:9.30000,F:3.00000):1.86382):4.43948,(B:8.60985,C:1.49015):0.62616);\n" $ $TRITREE --method=bionj $DATA/six_noisy.txt
method-nj-disconnected status=1 err="tritree: the known distances split the taxa into 2 parts with no known distance between them: \"A\" and \"C\" are each in a different part\n" $ $TRITREE --method nj $DATA/disconnected.txt
# --refine nni: NJ*'s tree of an incomplete noisy matrix, (F,(D,E)) with a
# negative branch, refined to (D,(E,F)) with the balanced lengths; as built
# without it, or with --refine none.
refine-nni out="(A:8.25313,(D:8.73438,(F:4.21979,E:11.11354):0.44896):4.41562,(B:8.69375,C:1.40625):0.79688);\n" $ $TRITREE --method nj --refine nni $DATA/six_noisy_missing.txt
refine-none out="(A:8.28750,(F:4.64583,(D:9.18333,E:11.51667):-0.82917):4.84167,(B:8.66875,C:1.43125):0.76250);\n" $ $TRITREE --method nj --refine none $DATA/six_noisy_missing.txt
method-nj-datasets status=1 out=@expected/method-nj-datasets.out err=@expected/method-nj-datasets.err $ cat $DATA/averaged.txt $DATA/disconnected.txt $DATA/six_additive.txt | $TRITREE --method nj --datasets all --threads 2
negative-lengths-kept out="(C:1.12500,(A:0.83333,E:1.16667):3.87500,(B:1.62500,D:-0.62500):0.37500);\n" $ $TRITREE --method nj $DATA/negative_lengths.txt
negative-as-zero out="(C:1.12500,(A:0.83333,E:1.16667):3.87500,(B:1.62500,D:0.00000):0.37500);\n" $ $TRITREE --method nj --negative-as-zero $DATA/negative_lengths.txt
# Lengths of -0 (from distances given as -0) and tiny negative ones print as
# -0.00000 by default, and as 0.00000 with --negative-as-zero.
negative-as-zero-signed out=@expected/negative-as-zero-signed.out $ for o in --quote=needed --negative-as-zero; do printf '3\nA 0 -0 -0\nB -0 0 -0\nC -0 -0 0\n' | $TRITREE --method nj $o; printf '3\nA 0 1 1\nB 1 0 2.000002\nC 1 2.000002 0\n' | $TRITREE $o; done
single-known-distance-plural out=@expected/single-known-distance-plural.out err=@expected/single-known-distance-plural.err $ printf '6\nA 0 2 3 4 3 -1\nB 2 0 3 4 -1 3\nC 3 3 0 3 -1 -1\nD 4 4 3 0 -1 -1\nE 3 -1 -1 -1 0 -1\nF -1 3 -1 -1 -1 0\n' | $TRITREE --method nj
quote-all out="('T1':1.00000,'T2':2.00000,('T5':1.00000,('T3':3.00000,'T4':4.00000):0.50000):0.50000);\n" $ $TRITREE --quote all $DATA/five.txt
quote-needed out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE --quote=needed $DATA/five.txt

# Rooting (--root): at the midpoint, or above an outgroup, for every method; a
# name missing from a tree fails its dataset with one line, a bad value is a
# usage error.
root-midpoint-every-method out=@expected/root-midpoint-every-method.out $ for m in triangle nj bionj mvr mvr-fill; do $TRITREE --method $m --root midpoint $DATA/six_noisy.txt; done
root-outgroup out="((T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000):0.50000,T1:0.50000);\n" $ $TRITREE --root outgroup:T1 $DATA/five.txt
root-outgroup-two out="(((T1:1.00000,T2:2.00000):0.50000,T5:1.00000):0.25000,(T3:3.00000,T4:4.00000):0.25000);\n" $ $TRITREE --root=outgroup:T4,T3 $DATA/five.txt
root-outgroup-nj out="((((A:8.00000,B:9.00000):1.00000,C:1.00000):4.00000,D:9.00000):1.00000,(E:9.00000,F:3.00000):1.00000);\n" $ $TRITREE --method nj --root outgroup:E,F $DATA/six_additive.txt
root-outgroup-escapes out="((E\\F:3.00000,(C:1.00000,D:2.00000):0.00000):0.00000,'A,B':0.00000);\n" $ printf '4\nA,B 0 1 2 3\nC 1 0 3 4\nD 2 3 0 5\nE\\F 3 4 5 0\n' | $TRITREE --root 'outgroup:A\,B'
root-outgroup-escapes-backslash out="((D:2.00000,('A,B':0.00000,E\\F:3.00000):0.00000):0.50000,C:0.50000);\n" $ printf '4\nA,B 0 1 2 3\nC 1 0 3 4\nD 2 3 0 5\nE\\F 3 4 5 0\n' | $TRITREE --root 'outgroup:E\\F,D'
root-outgroup-escapes-lone-backslash out="(((C:1.00000,D:2.00000):0.00000,'A,B':0.00000):1.50000,E\\F:1.50000);\n" $ printf '4\nA,B 0 1 2 3\nC 1 0 3 4\nD 2 3 0 5\nE\\F 3 4 5 0\n' | $TRITREE --root 'outgroup:E\F'
root-bad-values out="status 2\nstatus 2\nstatus 2\nstatus 2\nstatus 2\nstatus 2\n" err=@expected/root-bad-values.err $ for v in mid outgroup outgroup: 'outgroup:A,,B' outgroup:A, ''; do $TRITREE --root="$v" $DATA/five.txt; echo "status $?"; done
root-outgroup-not-in-tree status=1 err="tritree: the outgroup names \"X\", \"Y\" are not in the tree\n" $ $TRITREE --root outgroup:T1,X,Y $DATA/five.txt
root-outgroup-not-in-tree-bionj status=1 err="tritree: the outgroup name \"T9\" is not in the tree\n" $ $TRITREE --method bionj --root outgroup:T9 $DATA/five.txt
root-outgroup-every-taxon status=1 err="tritree: the outgroup holds every taxon of the tree\n" $ $TRITREE --root outgroup:T1,T2,T3,T4,T5 $DATA/five.txt
root-datasets status=1 out=@expected/root-datasets.out $ $TRITREE --datasets all --root outgroup:T1 --threads 2 $DATA/three_datasets.txt
root-datasets-not-in-tree status=1 out=@expected/root-datasets-not-in-tree.out err=@expected/root-datasets-not-in-tree.err $ cat $DATA/five.txt $DATA/six_additive.txt | $TRITREE --method nj --datasets all --root outgroup:A --threads 2
root-datasets-not-in-tree-failed-as status=1 out=@expected/root-datasets-not-in-tree-failed-as.out err=@expected/root-datasets-not-in-tree-failed-as.err $ cat $DATA/five.txt $DATA/six_additive.txt | $TRITREE --method nj --datasets all --root outgroup:A --failed-as -
root-datasets-not-in-tree-output-file status=1 out=@expected/root-datasets-not-in-tree-output-file.out err=@expected/root-datasets-not-in-tree-output-file.err $ cat $DATA/five.txt $DATA/six_additive.txt | $TRITREE --datasets all --root outgroup:A -o out.nwk; status=$?; cat out.nwk; exit $status

# -o FILE: written whole or not at all, through a link, kept on failure.
output-file out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\nout.nwk\n" $ $TRITREE -o out.nwk $DATA/five.txt; status=$?; cat out.nwk; ls -A; exit $status
output-file-long-form out="(T1:1.00000,T2:2.00000,(T5:1.00000,(T3:3.00000,T4:4.00000):0.50000):0.50000);\n" $ $TRITREE $DATA/five.txt --output=out.nwk -q; status=$?; cat out.nwk; exit $status
output-file-in-missing-directory status=1 err="tritree: cannot write to \"missing/out.nwk\": No such file or directory\n" $ $TRITREE -o missing/out.nwk $DATA/five.txt
output-file-kept-on-failure status=1 out="WARNING: less than 3 sequences in Yt Warning: impossible to compute phylogenetic tree !\nold tree\nout.nwk\n" $ echo "old tree" >out.nwk; $TRITREE -o out.nwk $DATA/two_taxa.txt; status=$?; cat out.nwk; ls -A; exit $status
output-through-link out=@expected/output-through-link.out $ echo "old tree" >target.nwk; chmod 600 target.nwk; ln -s target.nwk link.nwk; $TRITREE -o link.nwk $DATA/five.txt; status=$?; stat -c "%A %N" link.nwk target.nwk; cat target.nwk; exit $status
output-through-dangling-link status=1 out="lrwxrwxrwx 'link.nwk' -> 'gone.nwk'\n" err=@expected/output-through-dangling-link.err $ ln -s gone.nwk link.nwk; ln -s missing/out.nwk folder-link.nwk; $TRITREE -o folder-link.nwk $DATA/five.txt 2>/dev/null || $TRITREE -o link.nwk $DATA/five.txt; status=$?; ls -A | grep -v folder-link | xargs stat -c "%A %N"; exit $status
# Ended by a signal while reading: the temporary file is removed, the old
# file kept, and the status is the signal's. The input is a named pipe held
# open, so the run waits in its read until the signal comes.
output-file-interrupted out=@expected/output-file-interrupted.out $ set -m; echo "old tree" >out.nwk; mkfifo in; exec 3<>in; for signal in INT TERM HUP; do $TRITREE -o out.nwk in 2>>err & pid=$!; for i in $(seq 1000); do compgen -G ".out.nwk.*" >/dev/null && break; sleep 0.01; done; kill -$signal $pid; wait $pid; echo "$signal $? $(cat out.nwk)"; done 2>/dev/null; ls -A; cat err >&2

# Tokens past their limit (a name 64 KiB, a number 1 KiB, a line of the pair
# list or table 16 MiB) are refused where the limit is passed, in every
# layout, compressed or not, on one thread or several.
name-too-long status=1 err=@expected/name-too-long.err $ { printf '3\nA 0 1 1\nB'; head -c 70000 /dev/zero | tr '\0' x; printf ' 1 0 1\nC 1 1 0\n'; } | $TRITREE
name-too-long-lower status=1 err=@expected/name-too-long-lower.err $ { printf '3\nA\nB'; head -c 70000 /dev/zero | tr '\0' x; printf ' 1\nC 1 1\n'; } | $TRITREE --format lower
name-too-long-gzip status=1 err=@expected/name-too-long-gzip.err $ { printf '3\nA 0 1 1\nB'; head -c 70000 /dev/zero | tr '\0' x; printf ' 1 0 1\nC 1 1 0\n'; } | gzip | $TRITREE
name-too-long-bzip2 status=1 err=@expected/name-too-long-bzip2.err $ { printf '3\nA 0 1 1\nB'; head -c 70000 /dev/zero | tr '\0' x; printf ' 1 0 1\nC 1 1 0\n'; } | bzip2 | $TRITREE --threads 2
name-too-long-without-end status=1 err="tritree: record 2 of 3: the name \"Bxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is longer than 65536 bytes, the longest a name may be\n" $ { printf '3\nA 0 1 1\nB'; head -c 3000000 /dev/zero | tr '\0' x; } | gzip | $TRITREE
number-too-long status=1 err=@expected/number-too-long.err $ { printf '3\nA 0 1 1\nB 1 0 1'; head -c 2000 /dev/zero | tr '\0' 0; printf '\nC 1 1 0\n'; } >long.txt; $TRITREE long.txt
number-too-long-threads status=1 err=@expected/number-too-long-threads.err $ { printf '3\nA 0 1 1\nB 1 0 1'; head -c 2000 /dev/zero | tr '\0' 0; printf '\nC 1 1 0\n'; } >long.txt; $TRITREE --threads 2 long.txt
number-too-long-zstd status=1 err=@expected/number-too-long-zstd.err $ { printf '3\nA 0 1 1\nB 1 0 1'; head -c 2000 /dev/zero | tr '\0' 0; printf '\nC 1 1 0\n'; } | zstd -q -c | $TRITREE
token-too-long-in-lines status=1 err=@expected/token-too-long-in-lines.err $ { printf 'A\tB\t1\nB\t'; head -c 70000 /dev/zero | tr '\0' x; printf '\t1\n'; } | $TRITREE --format pairs
token-too-long-in-table status=1 err=@expected/token-too-long-in-table.err $ { printf ',A,B\nA,0,1'; head -c 2000 /dev/zero | tr '\0' 0; printf '\nB,1,0\n'; } | gzip | $TRITREE --format table
line-too-long-in-table status=1 err="tritree: line 1 is longer than 16777216 bytes, the longest a line may be\n" $ head -c 17000000 /dev/zero | tr '\0' , | $TRITREE --format table

# An input without end.
zero-bytes status=1 err=@expected/zero-bytes.err $ $TRITREE /dev/zero

# Output that cannot be written: one line on standard error, status 1. The
# long tree is longer than the stream's buffer, so that it is written directly.
full-device status=1 err="tritree: cannot write to standard output: No space left on device\n" $ $TRITREE $DATA/five.txt >/dev/full
full-device-long-tree status=1 err="tritree: cannot write to standard output: No space left on device\n" $ awk -v n=400 -v prefix=taxon -f $DATA/caterpillar.awk >long; $TRITREE long >/dev/full
# tritree prints its failure line on standard output.
full-device-failure-line status=1 in="2\nA 0 1\nB 1 0\n" err="tritree: cannot write to standard output: No space left on device\n" $ $TRITREE >/dev/full
closed-output status=1 err="tritree: cannot write to standard output: Bad file descriptor\n" $ $TRITREE $DATA/five.txt >&-
closed-output-standard-input status=1 err="tritree: cannot write to standard output: Bad file descriptor\n" $ $TRITREE <$DATA/five.txt >&-

# Input that cannot be read, named in its message. A file that cannot be
# opened is an error, and standard input is not read in its place; the
# output file is left alone. A path is shown whole, however long: its end
# is what tells it apart.
unopenable-file status=1 err="tritree: cannot open \"missing.txt\": No such file or directory\n" $ $TRITREE missing.txt
unopenable-file-not-standard-input status=1 out="old tree\n" err="tritree: cannot open \"/nonexistent/matrix.txt\": No such file or directory\n" $ echo "old tree" >out.nwk; $TRITREE -o out.nwk /nonexistent/matrix.txt <$DATA/five.txt; status=$?; cat out.nwk; exit $status
directory status=1 err="tritree: cannot read \"a directory whose name runs well past sixty bytes, to be shown whole\": Is a directory\n" $ d="a directory whose name runs well past sixty bytes, to be shown whole"; mkdir "$d"; $TRITREE "$d" <$DATA/five.txt
closed-standard-input status=1 err="tritree: cannot read standard input: Bad file descriptor\n" $ $TRITREE <&-

# A pair list naming more taxa than --max-taxa (by default, than the memory
# the run may use holds) is refused before its matrix is made.
max-taxa status=1 in="a b 1\nc d 1\ne f 1\n" err="tritree: the list names 6 taxa, more than the 5 allowed: their matrix would take 60 bytes\n" $ $TRITREE --format pairs --max-taxa 5
max-taxa-bad status=2 err="tritree: --max-taxa must be a whole number of at least 1, not \"0\"; see tritree --help\n" $ $TRITREE --max-taxa 0 $DATA/five.txt

# A pair list or a table read as a square matrix: the error names the
# layout that reads it (a table before a pair list, whose rows would read
# as pairs too); the lines of a square matrix without its count read as
# pairs of a name and a number, and get no hint.
hint-pairs status=1 err="tritree: the number of taxa must be a whole number of at least 1, not \"T1\" (is it a list of pairs? try --format pairs)\n" $ $TRITREE $DATA/five_pairs.tsv
hint-pairs-header status=1 in="query,reference,distance\na,b,0.1\nb,c,0.2\n" err="tritree: the number of taxa must be a whole number of at least 1, not \"query,reference,distance\" (is it a list of pairs? try --format pairs)\n" $ $TRITREE
hint-table status=1 err="tritree: the number of taxa must be a whole number of at least 1, not \",T1,T2,T3,T4,T5\" (is it a table with a header row of names? try --format table)\n" $ $TRITREE $DATA/five_table.csv
hint-table-quoted status=1 in="\"\",\"a\",\"b\"\n\"a\",0,1\n\"b\",1,0\n" err="tritree: the number of taxa must be a whole number of at least 1, not \"\"\",\"a\",\"b\"\" (is it a table with a header row of names? try --format table)\n" $ $TRITREE
no-hint-square-without-count status=1 in="a 0 1 2\nb 1 0 3\nc 2 3 0\n" err="tritree: the number of taxa must be a whole number of at least 1, not \"a\"\n" $ $TRITREE

# Similarities, as genome tools write them (ANI in percent, a lower
# triangle with 0 where nothing was computed; fractions in a table or a
# pair list with self pairs), read as distances 1 - s/100 or 1 - s.
similarity-percent-lower in="4\na\nb 95\nc 90 90\nd 80 80 0\n" out="(b:0.02500,c:0.07500,(a:0.02500,d:0.17500):0.00000);\n" $ $TRITREE --similarity percent --format lower
similarity-fraction-table in=",a,b,c,d\na,1,0.95,0.9,0.8\nb,0.95,1,0.9,0.8\nc,0.9,0.9,1,0.8\nd,0.8,0.8,0.8,1\n" out="(a:0.02500,b:0.02500,(c:0.05000,d:0.15000):0.02500);\n" $ $TRITREE --similarity fraction --format table
similarity-fraction-quoted-table in="\"\",\"a\",\"b\",\"c\",\"d\"\n\"a\",\"1\",\"0.95\",\"0.9\",\"0.8\"\n\"b\",\"0.95\",\"1\",\"0.9\",\"0.8\"\n\"c\",\"0.9\",\"0.9\",\"1\",\"0.8\"\n\"d\",\"0.8\",\"0.8\",\"0.8\",\"1\"\n" out="(a:0.02500,b:0.02500,(c:0.05000,d:0.15000):0.02500);\n" $ $TRITREE --similarity fraction --format table
# A pair list written as CSV by R or a spreadsheet: quoted names, a
# comma inside one, a doubled quote, a quoted distance.
pairs-quoted-csv in="\"query\",\"reference\",\"distance\"\n\"a\",\"b\",0.1\n\"a\",\"c, the \"\"third\"\"\",0.3\n\"b\",\"c, the \"\"third\"\"\",\"0.3\"\na,d,0.4\nb,d,0.4\n\"c, the \"\"third\"\"\",d,0.5\n" out="(a:0.05000,b:0.05000,('c, the \"third\"':0.20000,d:0.30000):0.05000);\n" $ $TRITREE --format pairs
similarity-pairs-self in="a a 1\na b 0.95\na c 0.9\na d 0.8\nb c 0.9\nb d 0.8\nc d 0.8\nd d 1\n" out="(a:0.02500,b:0.02500,(c:0.05000,d:0.15000):0.02500);\n" $ $TRITREE --similarity fraction --format pairs
# The genome tools' own files: fastANI's --matrix (tabs, NA where it
# compared nothing) and skani's triangle (0 there) as lower triangles,
# sourmash compare --csv (names in the header only), dashing's ##Names
# table ("-" below the diagonal); a sourmash file read as a square matrix
# gets the hint of the table.
similarity-fastani-matrix in="5\nx.fa\na.fa\tNA\nb.fa\tNA\t95.000000\nc.fa\tNA\t90.000000\t90.000000\nd.fa\tNA\t80.000000\t80.000000\t80.000000\n" out="(a.fa:0.02500,b.fa:0.02500,(c.fa:0.05000,d.fa:0.15000):0.02500);\n" err="WARNING: 1 x.fa cannot be placed in the tree! " $ $TRITREE --similarity percent --format lower
similarity-skani-triangle in="4\na.fa\nb.fa\t95.00\nc.fa\t90.00\t90.00\nd.fa\t80.00\t0.00\t80.00\n" out="(a.fa:0.02500,b.fa:0.02500,(c.fa:0.05000,d.fa:0.15000):0.02500);\n" $ $TRITREE --similarity percent --format lower
similarity-sourmash in="a.sig,b.sig,c.sig,d.sig\n1.0,0.95,0.9,0.8\n0.95,1.0,0.9,0.8\n0.9,0.9,1.0,0.8\n0.8,0.8,0.8,1.0\n" out="(a.sig:0.02500,b.sig:0.02500,(c.sig:0.05000,d.sig:0.15000):0.02500);\n" $ $TRITREE --similarity fraction --format table
similarity-dashing in="##Names\ta.fa\tb.fa\tc.fa\td.fa\na.fa\t-\t0.95\t0.9\t0.8\nb.fa\t-\t-\t0.9\t0.8\nc.fa\t-\t-\t-\t0.8\nd.fa\t-\t-\t-\t-\n" out="(a.fa:0.02500,b.fa:0.02500,(c.fa:0.05000,d.fa:0.15000):0.02500);\n" $ $TRITREE --similarity fraction --format table
hint-sourmash status=1 in="a.sig,b.sig\n1.0,0.5\n0.5,1.0\n" err="tritree: the number of taxa must be a whole number of at least 1, not \"a.sig,b.sig\" (is it a table with a header row of names? try --format table)\n" $ $TRITREE --similarity fraction
similarity-above-scale status=1 in="3\na\nb 0.9\nc 0.9 95\n" err="tritree: the similarity of \"b\" and \"c\" is 95, above 1: --similarity fraction reads similarities from 0 to 1\n" $ $TRITREE --similarity fraction --format lower
similarity-bad status=2 err="tritree: --similarity must be percent or fraction, not \"ani\"; see tritree --help\n" $ $TRITREE --similarity=ani $DATA/five.txt
similarity-not-alignment status=2 err="tritree: --similarity reads a matrix FILE, not --alignment; see tritree --help\n" $ $TRITREE --similarity percent --alignment x.fa
