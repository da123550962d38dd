gzip -c $DATA/five.txt | head -c 40 | $TRITREE
