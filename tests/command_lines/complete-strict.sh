$COMPLETE --output-format strict --drop-unplaced $DATA/unplaced.txt
