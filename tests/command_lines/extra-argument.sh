$TRITREE $DATA/five.txt out.nwk; status=$?; [ -e out.nwk ] && echo "out.nwk was written"; exit $status
