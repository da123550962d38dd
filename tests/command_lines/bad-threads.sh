$TRITREE --threads=many $DATA/five.txt
