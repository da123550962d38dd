$TRITREE $DATA/three_datasets.txt
