echo "old tree" >out.nwk; $TRITREE -o out.nwk $DATA/two_taxa.txt; status=$?; cat out.nwk; ls -A; exit $status
