$COMPLETE $DATA/unplaced.txt
