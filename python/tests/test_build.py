"""Trees from arrays: the same Newick as the program on the same matrix,
whatever form the matrix takes in Python."""

import numpy as np
import pytest

import tritree
from conftest import ROOT, write_square

FIVE = np.array(
    [[0, 3, 5, 6, 2.5], [3, 0, 6, 7, 3.5], [5, 6, 0, 7, 4.5], [6, 7, 7, 0, 5.5], [2.5, 3.5, 4.5, 5.5, 0]]
)
FIVE_NAMES = ["T1", "T2", "T3", "T4", "T5"]
FIVE_NEWICK = (ROOT / "tests" / "cases" / "five_taxa.out").read_text().strip()


def random_matrix(n, missing, seed):
    """Path lengths of a random tree with noise, a share of pairs missing (-1)."""
    rng = np.random.default_rng(seed)
    points = rng.random((n, 4))
    d = np.abs(points[:, None, :] - points[None, :, :]).sum(axis=2)
    d = np.round(d, 4)
    upper = np.triu(rng.random((n, n)) < missing, 1)
    d[upper | upper.T] = -1
    np.fill_diagonal(d, 0)
    return d


def program_newick(program, *arguments):
    status, out, err = program(*arguments)
    assert status == 0, err
    # The triangle method's notices come first, on the same stream.
    return [line.strip() for line in out.splitlines() if line.endswith(";")][-1]


@pytest.mark.parametrize("method", tritree.methods())
def test_every_method_gives_the_programs_newick(program, cases, tmp_path, method):
    matrix = tmp_path / "random.txt"
    d = random_matrix(40, 0.2, seed=7)
    write_square(matrix, [f"s{k}" for k in range(40)], d)
    inputs = [matrix] + [case for case in cases if program(case, "--method", method)[0] == 0]
    assert len(inputs) > 3
    for path in inputs:
        names, distances = tritree.read_matrix(path)
        expected = program_newick(program, path, "--method", method)
        tree = tritree.build_tree(distances, names, method=method)
        assert tree.newick() == expected, path
        quoted = program_newick(program, path, "--method", method, "--quote", "all")
        assert tree.newick(quote="all") == quoted, path
    # The array as Python had it, in both precisions.
    expected = program_newick(program, matrix, "--method", method)
    for dtype in (np.float32, np.float64):
        tree = tritree.build_tree(d.astype(dtype), [f"s{k}" for k in range(40)], method=method)
        assert tree.newick() == expected, dtype


@pytest.mark.parametrize(
    "distances",
    [
        FIVE,
        FIVE.astype(np.float32),
        FIVE.astype(np.float32).T,  # read through its strides, not copied
        np.asfortranarray(FIVE),
        FIVE.tolist(),
        (FIVE * 2).astype(np.int64) / 2,
    ],
    ids=["float64", "float32", "transposed", "fortran", "list", "from-int"],
)
def test_array_forms(distances):
    assert tritree.build_tree(distances, FIVE_NAMES).newick() == FIVE_NEWICK


def test_default_names_and_averaging():
    tree = tritree.build_tree(FIVE)
    assert sorted(tree.leaves) == ["t1", "t2", "t3", "t4", "t5"]
    # One pair given as 3 and 5 reads as 4, as the program averages it.
    skewed = FIVE.copy()
    skewed[0, 1], skewed[1, 0] = 3, 5
    averaged = FIVE.copy()
    averaged[0, 1] = averaged[1, 0] = 4
    assert tritree.build_tree(skewed).newick() == tritree.build_tree(averaged).newick()


@pytest.mark.parametrize("missing", [np.nan, -1.0, -7.5])
@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_nan_and_negative_values_are_missing(program, tmp_path, missing, dtype):
    d = random_matrix(25, 0.15, seed=3)
    names = [f"n{k}" for k in range(25)]
    path = tmp_path / "m.txt"
    write_square(path, names, d)
    given = d.astype(dtype)
    given[given < 0] = missing
    for method in ("triangle", "mvr-fill"):
        expected = program_newick(program, path, "--method", method)
        assert tritree.build_tree(given, names, method=method).newick() == expected


def test_refine_is_the_programs(program, tmp_path):
    # A noisy incomplete matrix, refined as tritree --refine nni refines it;
    # by default a matrix's tree is left as built, and an unknown refinement
    # is refused in the programs' words.
    d = random_matrix(40, 0.3, seed=5)
    names = [f"n{k}" for k in range(40)]
    path = tmp_path / "m.txt"
    write_square(path, names, d)
    for method in ("nj", "mvr-fill"):
        refined = program_newick(program, path, "--method", method, "--refine", "nni")
        assert tritree.build_tree(d, names, method=method, refine="nni").newick() == refined
        built = program_newick(program, path, "--method", method)
        assert tritree.build_tree(d, names, method=method).newick() == built
        assert refined != built
    with pytest.raises(ValueError, match="unknown refinement \"spr\": the refinements are none, nni"):
        tritree.build_tree(d, names, method="nj", refine="spr")


def test_pandas_frame():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(FIVE, index=FIVE_NAMES, columns=FIVE_NAMES)
    assert tritree.build_tree(frame).newick() == FIVE_NEWICK
    # Columns in another order are matched by name.
    shuffled = frame[FIVE_NAMES[::-1]]
    assert tritree.build_tree(shuffled).newick() == FIVE_NEWICK
    with pytest.raises(ValueError):
        tritree.build_tree(pandas.DataFrame(FIVE, index=FIVE_NAMES, columns=list("abcde")))


def test_skbio_distance_matrix():
    skbio = pytest.importorskip("skbio")
    matrix = skbio.DistanceMatrix(FIVE, ids=FIVE_NAMES)
    tree = tritree.build_tree(matrix)
    assert tree.newick() == FIVE_NEWICK
    skbio_tree = tree.to_skbio()
    assert sorted(tip.name for tip in skbio_tree.tips()) == FIVE_NAMES
    assert skbio_tree.find("T3").distance(skbio_tree.find("T4")) == pytest.approx(7.0)


ODD_NAMES = ["it's", "a_b", "two words", "x(y)", "plain"]


def test_names_survive_quoting_and_dendropy():
    tree = tritree.build_tree(FIVE, ODD_NAMES)
    assert tree.newick() == (
        "('it''s':1.00000,a_b:2.00000,(plain:1.00000,('two words':3.00000,'x(y)':4.00000):0.50000):0.50000);"
    )
    assert tree.newick(quote="all").startswith("('it''s':1.00000,'a_b':2.00000,('plain'")
    dendropy = pytest.importorskip("dendropy")
    converted = tree.to_dendropy()
    assert sorted(taxon.label for taxon in converted.taxon_namespace) == sorted(ODD_NAMES)
    # A build's root joins three branches: no root for DendroPy's splits.
    assert not converted.is_rooted
    # The quoted line reads back with the same names.
    again = dendropy.Tree.get(data=tree.newick(quote="all"), schema="newick", preserve_underscores=True)
    assert sorted(taxon.label for taxon in again.taxon_namespace) == sorted(ODD_NAMES)


def test_path_lengths_messages_and_completion():
    d = FIVE.copy()
    d[2, 3] = d[3, 2] = np.nan
    tree = tritree.build_tree(d, FIVE_NAMES, method="mvr-fill")
    assert tree.path_length("T3", "T4") == tree.path_length(2, 3)
    assert tree.path_length(0, 1) == pytest.approx(3.0)
    completed = tritree.complete(d, FIVE_NAMES, method="mvr-fill")
    assert completed.dtype == np.float64
    assert completed[2, 3] == completed[3, 2] == tree.path_length(2, 3)
    np.testing.assert_array_equal(np.delete(np.delete(completed, [2, 3], 0), [2, 3], 1),
                                  np.delete(np.delete(FIVE, [2, 3], 0), [2, 3], 1))
    # A taxon with too few known distances is left out, with a warning.
    d = random_matrix(12, 0.0, seed=1)
    d[0, 2:] = d[2:, 0] = -1
    tree = tritree.build_tree(d)
    assert "t1" not in tree.leaves
    assert [m.kind for m in tree.messages] == ["taxon_left_out"]
    assert tree.messages[0].severity == "warning" and tree.messages[0].taxa == ["t1"]
    completed = tritree.complete(d)
    assert np.isnan(completed[0, 5]) and completed[0, 1] == pytest.approx(d[0, 1])


def test_means_that_need_double_precision(program, tmp_path):
    """Entries one float apart average to a mean that single precision cannot
    hold, in the first band of rows and in later ones: the matrix widens as
    the reader's does, and the trees agree."""
    n = 150
    d = random_matrix(n, 0.05, seed=11).astype(np.float32)
    for i, j in [(0, 1), (3, 90), (70, 71), (100, 149)]:
        d[j, i] = np.nextafter(d[i, j], np.float32(100))
    names = [f"w{k}" for k in range(n)]
    path = tmp_path / "wide.txt"
    with open(path, "w") as out:
        out.write(f"{n}\n")
        for name, row in zip(names, d):
            out.write(name + " " + " ".join("%.9g" % value for value in row) + "\n")
    for method in ("triangle", "nj"):
        expected = program_newick(program, path, "--method", method)
        assert tritree.build_tree(d, names, method=method).newick() == expected


def test_threads_give_the_same_tree():
    # Three bands of rows; one array with every pair skewed, so that its
    # means need double precision.
    d = random_matrix(150, 0.2, seed=3)
    skewed = np.where(np.triu(d > 0, 1), d * 1.0001, d)
    for array in (d.astype(np.float32), d, skewed):
        assert tritree.build_tree(array, threads=3).newick() == tritree.build_tree(array).newick()
