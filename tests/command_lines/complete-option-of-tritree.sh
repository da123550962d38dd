$TRITREE --drop-unplaced $DATA/five.txt
