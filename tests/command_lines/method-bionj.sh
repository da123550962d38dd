$TRITREE --method=bionj $DATA/six_noisy.txt
