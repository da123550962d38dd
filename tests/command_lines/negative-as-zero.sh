$TRITREE --method nj $DATA/negative_lengths.txt
$TRITREE --method nj --negative-as-zero $DATA/negative_lengths.txt
