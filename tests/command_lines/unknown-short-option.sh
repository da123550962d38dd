$TRITREE -qx $DATA/five.txt
