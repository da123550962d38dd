$TRITREE - <$DATA/five.txt
