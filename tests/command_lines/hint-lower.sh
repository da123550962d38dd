$TRITREE $DATA/lower.txt
