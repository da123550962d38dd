$COMPLETE --datasets all $DATA/three_datasets.txt
