gzip -c $DATA/three_datasets.txt | $TRITREE --datasets all
