$TRITREE --help
