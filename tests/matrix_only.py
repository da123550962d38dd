"""Copies each NAME.in of a directory, cut after its matrix's last token,
with its NAME.out, NAME.err and NAME.status, into another directory: the
text that may follow a matrix (ignored when one matrix is read) would be
read as the next dataset."""
import re
import shutil
import sys
from pathlib import Path

source, target = Path(sys.argv[1]), Path(sys.argv[2])
for case in sorted(source.glob("*.in")):
    text = case.read_bytes()
    tokens = list(re.finditer(rb"[^ \t\n\r\v\f]+", text))
    count = int(tokens[0].group().lstrip(b"\xef\xbb\xbf").lstrip(b"+"))
    last = tokens[min(len(tokens), 1 + count * (count + 1)) - 1]
    (target / case.name).write_bytes(text[: last.end()] + b"\n")
    for kind in (".out", ".err", ".status"):
        shutil.copy(case.with_suffix(kind), target / (case.stem + kind))
