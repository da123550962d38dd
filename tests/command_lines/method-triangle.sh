cat $DATA/averaged.txt $DATA/two_taxa.txt $DATA/unplaced.txt | $TRITREE --method triangle --datasets all
