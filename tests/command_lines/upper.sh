$TRITREE --format upper $DATA/upper.txt && $TRITREE --format=upper $DATA/upper_diagonal.txt
