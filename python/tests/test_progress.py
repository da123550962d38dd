"""The progress callable of build_tree and complete: told on the calling
thread a bounded number of times, the result unchanged, and what it
raises raised by the build."""

import os
import signal
import threading

import numpy as np
import pytest

import tritree
from test_build import random_matrix


def recorder():
    told = []
    caller = threading.get_ident()

    def progress(done, total):
        told.append((done, total, threading.get_ident() == caller))

    return told, progress


def assert_well_told(told):
    assert 1 <= len(told) <= 100
    total = told[-1][1]
    assert told[-1][0] == total
    assert all(t == total and on_caller for _, t, on_caller in told)
    assert all(a[0] < b[0] for a, b in zip(told, told[1:]))


@pytest.mark.parametrize("method", tritree.methods())
def test_progress_changes_nothing_and_is_told_on_the_calling_thread(method):
    d = random_matrix(400, 0.1, seed=11)
    alone = tritree.build_tree(d, method=method).newick()
    told, progress = recorder()
    assert tritree.build_tree(d, method=method, threads=3, progress=progress).newick() == alone
    assert_well_told(told)

    completed = tritree.complete(d, method=method)
    told, progress = recorder()
    np.testing.assert_array_equal(tritree.complete(d, method=method, progress=progress), completed)
    assert_well_told(told)


def test_progress_of_measured_distances():
    rng = np.random.default_rng(4)
    rows = {f"s{k}": "".join(rng.choice(list("ACGT"), 300)) for k in range(40)}
    measured = tritree.distances(rows)
    for run in (lambda **more: tritree.build_tree(measured, method="mvr", **more).newick(),
                lambda **more: tritree.complete(measured, method="mvr", **more).tolist()):
        told, progress = recorder()
        assert run(progress=progress) == run()
        assert_well_told(told)


class Enough(Exception):
    pass


def stop_halfway(done, total):
    if 2 * done > total:
        raise Enough


@pytest.mark.parametrize("method", ["triangle", "nj", "mvr-fill"])
def test_what_progress_raises_stops_the_build(method):
    d = random_matrix(300, 0.1, seed=12)
    with pytest.raises(Enough):
        tritree.build_tree(d, method=method, threads=2, progress=stop_halfway)
    with pytest.raises(Enough):
        tritree.complete(d, method=method, progress=stop_halfway)
    # Nothing is left half made: the next build is the usual one.
    assert tritree.build_tree(d, method=method, threads=2).newick() == tritree.build_tree(d, method=method).newick()


def test_an_interruption_stops_the_build():
    d = random_matrix(300, 0.0, seed=13)

    def interrupt(done, total):
        os.kill(os.getpid(), signal.SIGINT)

    with pytest.raises(KeyboardInterrupt):
        tritree.build_tree(d, method="nj", progress=interrupt)


def test_progress_that_is_not_callable_is_refused_before_the_build():
    for call in (tritree.build_tree, tritree.complete):
        with pytest.raises(TypeError, match="progress must be None or a callable"):
            call(random_matrix(10, 0.0, seed=1), progress=3)
