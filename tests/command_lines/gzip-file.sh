gzip -c $DATA/five.txt >five.txt.gz; $TRITREE five.txt.gz
