$COMPLETE $DATA/averaged.txt
