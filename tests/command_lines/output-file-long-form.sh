$TRITREE $DATA/five.txt --output=out.nwk -q; status=$?; cat out.nwk; exit $status
