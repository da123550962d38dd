$TRITREE --format=phylip $DATA/five.txt
