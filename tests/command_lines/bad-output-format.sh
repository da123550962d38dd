$COMPLETE --output-format=relaxed $DATA/five.txt
