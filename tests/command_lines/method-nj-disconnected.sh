$TRITREE --method nj $DATA/disconnected.txt
