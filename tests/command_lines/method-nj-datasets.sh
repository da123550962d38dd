cat $DATA/averaged.txt $DATA/disconnected.txt $DATA/six_additive.txt | $TRITREE --method nj --datasets all --threads 2
