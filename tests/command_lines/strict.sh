$TRITREE --format strict $DATA/strict.txt
