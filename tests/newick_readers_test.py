#!/usr/bin/env python3
"""tritree's Newick lines read back by the library's own Newick reader and
by the Python readers that are installed (DendroPy, Bio.Phylo, ete3,
scikit-bio), each called as its documentation shows (ete3 told that names
may be quoted): every leaf must come back with its name as the library's
matrix reader reads it from the input.

For each golden input that gives a tree, and each method asked for, the
line is written by default and with --quote all. Must hold:
- the library's reader reads both lines, with the same leaves, whose names
  are taxa of the matrix (all of them for the joining methods);
- every Python reader reads every --quote all line with those names,
  except on a line with a name it cannot keep however it is written
  (KEEPS_NOT below).
How often each reader fails on the default lines is only reported (with
--report, every failure). Exit status 0 when all holds, 1 otherwise, 77
when no Python reader is installed (after the library's reader passed).
"""

import argparse
import io
import subprocess
import sys
import warnings
from collections import Counter
from pathlib import Path

warnings.filterwarnings("ignore")  # readers' deprecation notices


def dendropy_reader():
    import dendropy

    def read(text):
        tree = dendropy.Tree.get(data=text, schema="newick")
        return [leaf.taxon.label for leaf in tree.leaf_node_iter()]

    return read


def biophylo_reader():
    from Bio import Phylo

    def read(text):
        return [clade.name for clade in Phylo.read(io.StringIO(text), "newick").get_terminals()]

    return read


def ete3_reader():
    import ete3

    def read(text):
        return [leaf.name for leaf in ete3.Tree(text, format=1, quoted_node_names=True).get_leaves()]

    return read


def skbio_reader():
    import skbio

    def read(text):
        return [tip.name for tip in skbio.TreeNode.read(io.StringIO(text), format="newick").tips()]

    return read


READERS = {"DendroPy": dendropy_reader, "Bio.Phylo": biophylo_reader, "ete3": ete3_reader,
           "scikit-bio": skbio_reader}

# Names a reader cannot keep even in quotes, which Newick allows there:
# DendroPy and scikit-bio take a quoted name that is one of ( ) , ; : alone
# for that character itself (and fail or give no name); scikit-bio reads
# the name of one quote as two quotes; Bio.Phylo and ete3 do not read a
# doubled quote inside quotes (Bio.Phylo cuts the name there, ete3 fails),
# and take a name's last backslash as escaping the closing quote; Bio.Phylo
# reads the text line by line, dropping a line break and the white space
# before it, even inside quotes.
# Such a name may throw the reading of the rest of the line off, so a line
# with one is not held against the reader.
LONE_PUNCTUATION = {b"(", b")", b",", b";", b":"}
KEEPS_NOT = {
    "DendroPy": lambda name: name in LONE_PUNCTUATION,
    "scikit-bio": lambda name: name in LONE_PUNCTUATION or name == b"'",
    "Bio.Phylo": lambda name: b"'" in name or name.endswith(b"\\") or b"\n" in name or b"\r" in name,
    "ete3": lambda name: b"'" in name or name.endswith(b"\\"),
}


def from_text(text: bytes) -> str:
    """Bytes as a Python program reading the file as UTF-8 sees them."""
    return text.decode("utf-8", "surrogateescape")


def to_bytes(name) -> bytes:
    return name.encode("utf-8", "surrogateescape") if isinstance(name, str) else repr(name).encode()


def hex_lines(output: str) -> list:
    return [bytes.fromhex(line) for line in output.split("\n") if line]


def library_leaves(print_names: str, path: Path):
    run = subprocess.run([print_names, "newick", str(path)], capture_output=True, text=True)
    if run.returncode != 0:
        raise ValueError(run.stderr.strip())
    return hex_lines(run.stdout)


def shown(names, limit=3) -> str:
    return ", ".join(repr(n) for n in names[:limit]) + (" ..." if len(names) > limit else "")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("golden", type=Path)
    parser.add_argument("--tritree", required=True)
    parser.add_argument("--print-names", required=True)
    parser.add_argument("--methods", default="triangle,nj")
    parser.add_argument("--report", action="store_true", help="every failure, and the counts")
    parser.add_argument("--work", type=Path, default=None, help="where the Newick lines are written")
    options = parser.parse_args()

    readers = {}
    for name, make in READERS.items():
        try:
            readers[name] = make()
        except ImportError:
            print(f"{name}: not installed, skipped")
    work = options.work or Path(subprocess.run(["mktemp", "-d"], capture_output=True, text=True,
                                               check=True).stdout.strip())
    work.mkdir(parents=True, exist_ok=True)

    problems = []  # what must hold and does not
    failed = Counter()  # (reader, method, mode) -> outputs with a name not kept
    outputs = Counter()  # (method, mode) -> outputs read
    for source in sorted(options.golden.glob("*.in")):
        status = source.with_suffix(".status")
        if status.exists() and status.read_text().strip() != "0":
            continue
        run = subprocess.run([options.print_names, "matrix", str(source)], capture_output=True, text=True)
        if run.returncode != 0:
            problems.append(f"{source.name}: the matrix does not read: {run.stderr.strip()}")
            continue
        taxa = Counter(hex_lines(run.stdout))
        for method in options.methods.split(","):
            lines = {}
            for mode in ("needed", "all"):
                line = subprocess.run([options.tritree, "--quote", mode, "--method", method, "-q", str(source)],
                                      capture_output=True)
                if line.returncode != 0 or line.stdout.count(b"\n") != 1:
                    break
                path = work / f"{source.stem}.{method}.{mode}.nwk"
                path.write_bytes(line.stdout)
                lines[mode] = path
            if len(lines) != 2:
                continue  # no tree from this method
            try:
                leaves = {mode: library_leaves(options.print_names, path) for mode, path in lines.items()}
            except ValueError as error:
                problems.append(f"{source.name} {method}: the library's reader: {error}")
                continue
            case = f"{source.name} {method}"
            if leaves["needed"] != leaves["all"]:
                problems.append(f"{case}: the library's reader reads other leaves with --quote all")
            leftover = Counter(leaves["all"]) - taxa
            if leftover:
                problems.append(f"{case}: leaves that are no taxa of the matrix: {shown(list(leftover))}")
            if method != "triangle" and Counter(leaves["all"]) != taxa:
                problems.append(f"{case}: not every taxon is a leaf")
            for mode, path in lines.items():
                outputs[method, mode] += 1
                text = from_text(path.read_bytes())
                for reader, read in readers.items():
                    keeps_not = KEEPS_NOT.get(reader, lambda name: False)
                    try:
                        got = [to_bytes(name) for name in read(text)]
                    except Exception as error:  # a reader's own error, of whatever class
                        why = f"does not read it: {type(error).__name__}: {str(error)[:100]!r}"
                    else:
                        if got == leaves[mode]:
                            continue
                        if len(got) != len(leaves[mode]):
                            why = f"reads {len(got)} leaves, not {len(leaves[mode])}"
                        else:
                            pairs = [(w, g) for w, g in zip(leaves[mode], got) if w != g]
                            why = f"{len(pairs)} names changed: " + shown([f"{w!r} -> {g!r}" for w, g in pairs])
                    failed[reader, method, mode] += 1
                    excused = any(keeps_not(name) for name in leaves[mode])
                    message = f"{case} --quote {mode}: {reader} {why}"
                    if mode == "all" and not excused:
                        problems.append(message)
                    elif options.report:
                        print(message + (" (a name it cannot keep)" if excused else ""))

    for problem in problems:
        print(problem)
    print("Outputs with a name not read back, of those read:")
    for method in options.methods.split(","):
        for mode in ("needed", "all"):
            counts = ", ".join(f"{reader} {failed[reader, method, mode]}" for reader in readers)
            print(f"  {method:9} --quote {mode:6}: {outputs[method, mode]} outputs; {counts or 'no reader'}")
    if problems:
        return 1
    return 0 if readers else 77


if __name__ == "__main__":
    sys.exit(main())
