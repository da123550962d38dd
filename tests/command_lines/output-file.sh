$TRITREE -o out.nwk $DATA/five.txt; status=$?; cat out.nwk; ls -A; exit $status
