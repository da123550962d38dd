$COMPLETE --output-format strict $DATA/long_name.txt
