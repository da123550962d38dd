$TRITREE $DATA/strict.txt
