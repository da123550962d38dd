$TRITREE --format lower $DATA/lower.txt && $TRITREE --format lower $DATA/lower_diagonal.txt
