$TRITREE --datasets all --threads 2 $DATA/three_datasets.txt
