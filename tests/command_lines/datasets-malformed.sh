$TRITREE --datasets all $DATA/bad_second_dataset.txt
