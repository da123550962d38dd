$TRITREE $DATA/upper_diagonal.txt
