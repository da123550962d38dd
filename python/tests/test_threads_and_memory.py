"""Builds on several threads at once, many builds without a leak, and
matrices too large for the memory refused or told as MemoryError."""

import gc
import subprocess
import sys
import threading
import tracemalloc

import numpy as np
import pytest

import tritree
from conftest import FIVE
from test_build import random_matrix


def test_two_builds_on_two_threads_at_once():
    matrices = [random_matrix(150, 0.1, seed=s).astype(np.float32) for s in (1, 2)]
    expected = [tritree.build_tree(d, method="mvr").newick() for d in matrices]
    results = {}
    start = threading.Barrier(2)

    def build(k):
        start.wait()
        for _ in range(5):
            results.setdefault(k, set()).add(tritree.build_tree(matrices[k], method="mvr").newick())

    threads = [threading.Thread(target=build, args=(k,)) for k in (0, 1)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert [results[k] for k in (0, 1)] == [{expected[0]}, {expected[1]}]


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


def test_no_leak_over_a_thousand_builds():
    d = random_matrix(30, 0.1, seed=5)
    d[0, 2:] = d[2:, 0] = -1  # a taxon left out: messages too

    def builds(count):
        for k in range(count):
            tree = tritree.build_tree(d, method=("triangle", "bionj")[k % 2])
            tree.newick()
            tree.messages
            tritree.complete(d)
        gc.collect()

    builds(200)
    tracemalloc.start()
    rss = resident_bytes()
    before = tracemalloc.take_snapshot()
    builds(1000)
    after = tracemalloc.take_snapshot()
    tracemalloc.stop()
    grown = sum(stat.size_diff for stat in after.compare_to(before, "filename"))
    assert grown < 100_000
    assert resident_bytes() - rss < 4 << 20


def write_pairs(path, count):
    """A pair list of `count` disjoint pairs: 2 * count taxa."""
    with open(path, "w") as out:
        for k in range(count):
            out.write(f"a{k}\tb{k}\t0.5\n")
    return path


def test_a_matrix_of_more_taxa_than_allowed_is_a_memory_error(tmp_path):
    pairs = write_pairs(tmp_path / "pairs.tsv", 3)  # six taxa
    condensed = FIVE[np.triu_indices(5, 1)]
    calls = [
        (lambda limit: tritree.build_tree(FIVE, max_taxa=limit), "the matrix has 5 taxa, more than the 4 allowed"),
        (lambda limit: tritree.build_tree(FIVE.astype(int), method="nj", max_taxa=limit), "5 taxa"),
        (lambda limit: tritree.complete(FIVE, max_taxa=limit), "5 taxa"),
        (lambda limit: tritree.build_tree(condensed, max_taxa=limit), "5 taxa"),
        (lambda limit: tritree.read_matrix(pairs, format="pairs", max_taxa=limit + 1),
         "the list names 6 taxa, more than the 5 allowed: their matrix would take 60 bytes"),
    ]
    for call, words in calls:
        with pytest.raises(MemoryError, match=words):
            call(4)
        call(6)
    with pytest.raises(ValueError, match="max_taxa must be"):
        tritree.build_tree(FIVE, max_taxa=0)


def test_by_default_the_taxa_must_fit_in_memory():
    # Broadcast, the array takes no memory; its matrix would take 18 TB.
    for dtype in (np.float32, np.int32):
        huge = np.broadcast_to(dtype(1), (3_000_000, 3_000_000))
        with pytest.raises(MemoryError, match=r"3000000 taxa, more than the \d+ whose distances fit in the memory"):
            tritree.build_tree(huge, names=[""] * 3_000_000)


OUT_OF_MEMORY = """
import resource, sys
import numpy as np
import tritree
n = 20000
d = np.broadcast_to(np.float32(1), (n, n))
names = [f"t{k}" for k in range(n)]
with open("/proc/self/statm") as statm:
    size = int(statm.read().split()[0]) * 4096
# Room for a share of the matrix's triangle of floats.
resource.setrlimit(resource.RLIMIT_AS, (size + int(float(sys.argv[1]) * 2 * n * n), resource.RLIM_INFINITY))
try:
    tritree.build_tree(d, names, method="nj")
except MemoryError as error:
    print(error)
"""


@pytest.mark.parametrize("share", [0.5, 1.5])
def test_memory_running_out_is_a_memory_error(share):
    # Short of memory for the matrix itself, or for the build's copy of it.
    done = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY, str(share)], capture_output=True, text=True)
    assert (done.returncode, done.stdout, done.stderr) == (0, "not enough memory\n", "")
