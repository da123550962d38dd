$COMPLETE --output-format strict $DATA/same_names.txt
