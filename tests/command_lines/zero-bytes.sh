$TRITREE /dev/zero
