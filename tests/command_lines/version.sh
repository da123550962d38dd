$TRITREE --version && $COMPLETE -V
