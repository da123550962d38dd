$COMPLETE --format strict $DATA/strict.txt
