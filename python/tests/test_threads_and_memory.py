"""Builds on several threads at once, and many builds without a leak."""

import gc
import threading
import tracemalloc

import numpy as np

import tritree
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
