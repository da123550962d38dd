$COMPLETE --method nj $DATA/six_noisy_missing.txt
