#!/usr/bin/env bash
# Checks that a shared libtritree exports only its public interface: every
# name in namespace tritree among its exported symbols (the outermost one,
# after tritree:: or tritree::detail::) must be declared in the public
# headers. Prints the symbols that are not and fails, or the count.
#
#   tools/check_exported_symbols.sh LIBRARY INCLUDE-DIR
#
# LIBRARY is libtritree.so; INCLUDE-DIR holds tritree/*.h.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 LIBRARY INCLUDE-DIR" >&2
  exit 2
fi
library=$1
headers=("$2"/tritree/*.h)

symbols=$(nm -D --defined-only -C "$library" | sed -E 's/^[0-9a-f]+ [A-Za-z] //')
# The words of the public headers, outside comments.
public=$(sed -E 's://.*$::' "${headers[@]}" | grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u)
# The outermost tritree name in each symbol, and the symbols that have it.
names=$(grep -oE 'tritree::(detail::)?[A-Za-z_][A-Za-z0-9_]*' <<<"$symbols" | sed -E 's/.*:://' | sort -u)
internal=$(comm -23 <(printf '%s\n' "$names") <(printf '%s\n' "$public"))
if [ -n "$internal" ]; then
  echo "$library exports internal names:" >&2
  while read -r name; do
    grep -E "tritree::(detail::)?$name\b" <<<"$symbols" | sed 's/^/  /' >&2
  done <<<"$internal"
  exit 1
fi
echo "$library: $(wc -l <<<"$symbols") exported symbols, all of the public interface"
