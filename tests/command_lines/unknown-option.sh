$TRITREE --bogus $DATA/five.txt
