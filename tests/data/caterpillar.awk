# A caterpillar of n taxa, PREFIX1 to PREFIXn: d(i, j) = 2 + |i - j|, so that
# every taxon hangs one step further along a path.
#   awk -v n=TAXA -v prefix=PREFIX -f caterpillar.awk
BEGIN {
  print n
  for (i = 1; i <= n; i++) {
    printf "%s%d", prefix, i
    for (j = 1; j <= n; j++) printf " %d", i == j ? 0 : 2 + (i > j ? i - j : j - i)
    print ""
  }
}
