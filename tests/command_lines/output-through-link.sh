echo "old tree" >target.nwk; chmod 600 target.nwk; ln -s target.nwk link.nwk; $TRITREE -o link.nwk $DATA/five.txt; status=$?; stat -c "%A %N" link.nwk target.nwk; cat target.nwk; exit $status
