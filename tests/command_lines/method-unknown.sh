$TRITREE --method=upgma $DATA/five.txt
