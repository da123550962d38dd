cp $DATA/five.txt ./-m.txt; $TRITREE -m.txt && $TRITREE -- -m.txt
