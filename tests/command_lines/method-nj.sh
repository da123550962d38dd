$TRITREE --method nj $DATA/six_additive.txt
