$TRITREE --datasets 2 $DATA/three_datasets.txt
