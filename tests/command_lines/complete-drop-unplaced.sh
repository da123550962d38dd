$COMPLETE --drop-unplaced $DATA/unplaced.txt
