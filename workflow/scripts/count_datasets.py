#!/usr/bin/env python3
"""Counts the datasets of a file of replicate distance matrices.

  count_datasets.py FILE
prints their number. Every dataset holds the same taxa (replicates of one
alignment do), in the square layout or the strict one with names without
blanks: each is n, then n names each with n distances, so that the file
holds k * (1 + n * (n + 1)) words. The words are counted by wc, after
decompression when the file is gzip, bzip2 or zstd."""
import subprocess
import sys

MAGIC = {b"\x1f\x8b": "gzip", b"BZ": "bzip2", b"\x28\xb5": "zstd"}


def opened(path, tool):
    """A process whose standard output is the file's text."""
    command = [tool, "-cd", path] if tool else ["cat", path]
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        tool = MAGIC.get(f.read(2))
    head = opened(path, tool)
    words = head.stdout.read(64).split()
    head.kill()
    head.wait()
    try:
        n = int(words[0])
    except (IndexError, ValueError):
        sys.exit(f"count_datasets: {path} does not start with a number of taxa; give datasets in the config")
    text = opened(path, tool)
    total = int(subprocess.run(["wc", "-w"], stdin=text.stdout, capture_output=True, check=True).stdout)
    if text.wait() != 0:
        sys.exit(f"count_datasets: cannot read {path}")
    per_dataset = 1 + n * (n + 1)
    if n < 1 or total % per_dataset != 0:
        sys.exit(f"count_datasets: {path} holds {total} words, not a whole number of square {n}-taxon "
                 "matrices; give datasets in the config")
    print(total // per_dataset)


if __name__ == "__main__":
    main()
