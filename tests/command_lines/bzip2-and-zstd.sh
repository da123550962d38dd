bzip2 -c $DATA/five.txt | $TRITREE && zstd -q -c $DATA/five.txt | $TRITREE
