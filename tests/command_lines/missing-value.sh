$TRITREE $DATA/five.txt --format
