"""Branch support: the labels tritree-support writes for the same trees."""

import numpy as np
import pytest

import tritree
from test_build import random_matrix

NAMES = [f"s{k}" for k in range(30)]


@pytest.fixture(scope="module")
def trees():
    """A main tree and replicates built from noisy copies of its matrix: one
    without two taxa, and one of three taxa, which is skipped."""
    d = random_matrix(30, 0.1, seed=11)
    main = tritree.build_tree(d, NAMES, method="bionj")
    rng = np.random.default_rng(5)
    replicates = []
    for k in range(6):
        noisy = np.where(d > 0, d * rng.uniform(0.7, 1.3, d.shape), d)
        keep = list(range(30)) if k != 2 else list(range(28))
        replicates.append(tritree.build_tree(noisy[np.ix_(keep, keep)], [NAMES[i] for i in keep], method="bionj"))
    replicates.append("((s0,s1),s2);")
    return main, replicates


@pytest.mark.parametrize("metric, percent", [("fbp", False), ("tbe", False), ("tbe", True)])
def test_labels_are_tritree_supports(support_program, tmp_path, trees, metric, percent):
    main, replicates = trees
    (tmp_path / "main.nwk").write_text(main.newick() + "\n")
    lines = [r if isinstance(r, str) else r.newick() for r in replicates]
    (tmp_path / "replicates.nwk").write_text("\n".join(lines) + "\n")
    status, out, err = support_program(
        "--tree", tmp_path / "main.nwk", "--replicates", tmp_path / "replicates.nwk", "--metric", metric,
        *(["--percent"] if percent else []),
    )
    assert status == 0, err
    # Replicates as trees and as Newick strings alike.
    given = [r if k % 2 == 0 else lines[k] for k, r in enumerate(replicates)]
    supported = tritree.branch_support(main, given, metric=metric, percent=percent, threads=2)
    assert supported.newick() + "\n" == out
    assert ["tritree-support: " + m.text + "\n" for m in supported.messages] == err.splitlines(keepends=True)
    assert supported.leaves == main.leaves and supported.rooted == main.rooted
    assert supported.path_length("s3", "s17") == main.path_length("s3", "s17")


def test_refusals_carry_tritree_supports_text(support_program, tmp_path, trees):
    main, _ = trees
    (tmp_path / "main.nwk").write_text(main.newick() + "\n")
    (tmp_path / "stranger.nwk").write_text("((s0,s1),(s2,x9));\n")
    status, _, err = support_program("--tree", tmp_path / "main.nwk", "--replicates", tmp_path / "stranger.nwk")
    assert status == 1
    with pytest.raises(ValueError) as raised:
        tritree.branch_support(main, ["((s0,s1),(s2,x9));"])
    # The program names the file first.
    assert err == f'tritree-support: "{tmp_path / "stranger.nwk"}": {raised.value}\n'


@pytest.mark.parametrize(
    "replicates, metric, error, words",
    [
        (["((s0,s1),(s2,s3);"], "fbp", ValueError, "replicate 1: Newick"),
        (["((s0,s1),(s2,s3));", "((s0,s0),(s2,s3));"], "fbp", ValueError, "replicate 2"),
        (["((s0,s1),(s2,s3));"], "rf", ValueError, "unknown metric .rf.: the metrics are fbp, tbe"),
        ([3], "fbp", TypeError, "replicate 1"),
        # Nothing to judge by: tritree-support refuses these too, rather
        # than write the tree unlabelled.
        ([], "fbp", ValueError, "no replicate is given"),
        (["((s0,s1),s2);"], "tbe", ValueError, "no replicate holds 4 of the main tree's taxa"),
    ],
)
def test_bad_replicates(trees, replicates, metric, error, words):
    with pytest.raises(error, match=words):
        tritree.branch_support(trees[0], replicates, metric=metric)
