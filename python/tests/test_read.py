"""Matrix files into names and arrays."""

import bz2

import numpy as np

import tritree
from conftest import write_square

ROWS = [[0, 1, -1], [1, 0, 2.5], [-1, 2.5, 0]]


def test_one_matrix_and_datasets(tmp_path):
    path = tmp_path / "m.txt"
    write_square(path, ["a", "b_1", "c"], ROWS)
    names, distances = tritree.read_matrix(path)
    assert names == ["a", "b_1", "c"]
    assert distances.dtype == np.float64
    np.testing.assert_array_equal(distances, [[0, 1, np.nan], [1, 0, 2.5], [np.nan, 2.5, 0]])
    # Two datasets, compressed: a generator of both.
    both = path.read_bytes() + path.read_bytes().replace(b"2.5", b"4")
    packed = tmp_path / "two.txt.bz2"
    packed.write_bytes(bz2.compress(both))
    read = list(tritree.read_matrix(packed, datasets=True))
    assert [matrix.distances[1, 2] for matrix in read] == [2.5, 4.0]
    assert tritree.read_matrix(packed).names == names


def test_lower_layout(tmp_path):
    path = tmp_path / "lower.txt"
    path.write_text("3\na\nb 1\nc 2 3\n")
    names, distances = tritree.read_matrix(path, format="lower")
    np.testing.assert_array_equal(distances, [[0, 1, 2], [1, 0, 3], [2, 3, 0]])
