$COMPLETE -o out.txt $DATA/beyond_single.txt; status=$?; ls -A; exit $status
