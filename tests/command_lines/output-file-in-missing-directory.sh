$TRITREE -o missing/out.nwk $DATA/five.txt
