$TRITREE --datasets 0 $DATA/five.txt
