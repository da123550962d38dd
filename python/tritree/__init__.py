"""Phylogenetic trees from distance matrices with missing distances.

    >>> import numpy as np, tritree
    >>> d = np.array([[0, 3, 4], [3, 0, 5], [4, 5, 0]], dtype=np.float32)
    >>> tree = tritree.build_tree(d, names=["a", "b", "c"])
    >>> tree.newick()
    '(a:1.00000,b:2.00000,c:3.00000);'

A distance matrix is a square array (numpy float32 or float64, or anything
numpy turns into one), a pandas DataFrame whose index and columns are the
names, or a scikit-bio DistanceMatrix. A NaN or a negative number is a
missing distance. A pair whose two entries differ is averaged. float32 and
float64 arrays are read where they lie, without a copy; the distances are
held at single precision, as the programs read them from a file.

Aligned sequences give a distance matrix with distances(), the pairs that
cannot be measured left missing, and a tree labelled with its bootstrap
support with bootstrap_tree().

Reading and building release the GIL: builds on several threads run at once.
"""

from __future__ import annotations

import os
from typing import Any, Callable, Iterable, Iterator, NamedTuple, Optional, Sequence, Union

import numpy as np

from . import _tritree
from ._tritree import AlignmentError, BuildError, Message

__all__ = [
    "AlignmentError",
    "BuildError",
    "Distances",
    "Matrix",
    "Message",
    "Tree",
    "bootstrap_tree",
    "branch_support",
    "build_tree",
    "complete",
    "consensus",
    "distances",
    "formats",
    "methods",
    "models",
    "Node",
    "read_matrix",
    "read_newick",
]
__version__: str = _tritree.__version__

def methods() -> list[str]:
    """The names of the methods, the default ("triangle") first."""
    return _tritree.methods()


def formats() -> list[str]:
    """The names of the matrix formats of read_matrix, the default
    ("square") first, as the programs' --format takes them."""
    return _tritree.formats()


def models() -> list[str]:
    """The names of the distance models of distances(), DNA's then
    protein's, as the programs' --model takes them."""
    return _tritree.models()


def _from_module(value: Any, prefix: str) -> bool:
    return type(value).__module__.split(".")[0] == prefix


def _threads(threads: Any) -> int:
    """The thread count, refused as the programs refuse --threads."""
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)) or not 1 <= threads <= 1024:
        raise ValueError(f'threads must be a whole number from 1 to 1024, not "{threads}"')
    return int(threads)


def _max_taxa(max_taxa: Any) -> Optional[int]:
    """The most taxa a matrix may have, None for what fits in memory."""
    if max_taxa is None:
        return None
    if isinstance(max_taxa, bool) or not isinstance(max_taxa, (int, np.integer)) or not 1 <= max_taxa < 2**31:
        raise ValueError(f'max_taxa must be None or a whole number of at least 1, not "{max_taxa}"')
    return int(max_taxa)


def _names(names: Sequence[Any]) -> list[str]:
    """The names given, each a str: None, a number or bytes is refused
    rather than written as its text."""
    checked = list(names)
    for k, name in enumerate(checked):
        if not isinstance(name, str):
            raise TypeError(f"name {k + 1} of {len(checked)} is {type(name).__name__}, not str: {name!r}")
    return checked


def _square_of_condensed(vector: np.ndarray, max_taxa: Optional[int]) -> np.ndarray:
    """The square matrix of a condensed vector, as scipy's pdist gives it:
    the upper triangle row after row, n(n-1)/2 distances; MemoryError
    before it is made when its taxa are more than max_taxa or fit."""
    n = int(round((1 + np.sqrt(1 + 8 * len(vector))) / 2))
    if n * (n - 1) // 2 != len(vector):
        raise ValueError(
            f"the distances must be a square matrix, n x n, or a condensed vector of n(n-1)/2 distances, "
            f"not {len(vector)}"
        )
    _tritree.check_taxa(n, max_taxa)
    values = np.asarray(vector, dtype=np.float64)
    square = np.zeros((n, n))
    upper = np.triu_indices(n, 1)
    square[upper] = values
    square.T[upper] = values
    return square


def _array_and_names(
    distances: Any, names: Optional[Sequence[Any]], max_taxa: Optional[int] = None
) -> tuple[Any, list[str]]:
    """The array to read and the taxon names, from any accepted input."""
    given: Optional[Sequence[Any]] = None
    if isinstance(distances, (Matrix, Distances)):
        given = distances.names
        array = distances.distances
    elif _from_module(distances, "skbio") and hasattr(distances, "ids"):
        given = list(distances.ids)
        array = distances.data
    elif _from_module(distances, "pandas") and hasattr(distances, "columns"):
        given = list(distances.index)
        if list(distances.columns) != given:
            if sorted(map(str, distances.columns)) != sorted(map(str, given)):
                raise ValueError("a DataFrame of distances needs the same names as index and columns")
            distances = distances[given]
        array = distances.to_numpy()
    else:
        array = distances if isinstance(distances, np.ndarray) else np.asarray(distances)
        if array.ndim == 1 and len(array) > 0:
            array = _square_of_condensed(array, max_taxa)
    if names is not None:
        return array, _names(names)
    if given is None:
        return array, [f"t{k + 1}" for k in range(len(array))]
    return array, [str(name) for name in given]


class Node:
    """A node of a Tree, to walk it: parent (None at the root), children
    (in Newick's order), length (the branch above it; None at the root and
    where Newick gave none), name (a leaf's taxon; for an inner node, its
    label, such as a support value, or ""), taxon (a leaf's number, None for
    an inner node)."""

    __slots__ = ("parent", "children", "length", "name", "taxon")

    def __init__(self, parent: Optional["Node"], length: Optional[float], name: str, taxon: Optional[int]) -> None:
        self.parent = parent
        self.children: list[Node] = []
        self.length = length
        self.name = name
        self.taxon = taxon

    @property
    def is_leaf(self) -> bool:
        return self.taxon is not None

    @property
    def label(self) -> Optional[str]:
        """An inner node's label (support), None for a leaf or no label."""
        return None if self.is_leaf or not self.name else self.name

    def walk(self) -> Iterator["Node"]:
        """This node and those below it, in preorder."""
        stack = [self]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(reversed(node.children))

    def leaves(self) -> list["Node"]:
        return [node for node in self.walk() if node.is_leaf]

    def __repr__(self) -> str:
        what = repr(self.name) if self.is_leaf else f"inner node of {len(self.children)} children"
        return f"<tritree.Node {what}>"


class Tree:
    """A tree built from a distance matrix, with the build's messages.

    The triangle method's tree is rooted where the build put its root; the
    neighbor-joining family's trees are unrooted, written with their last
    three nodes joined at the root.
    """

    __slots__ = ("_native", "_names")

    def __init__(self, native: Any, names: list[str]) -> None:
        self._native = native
        self._names = names

    def newick(self, quote: str = "needed") -> str:
        """The tree as one Newick line, as the program writes it.

        quote="needed" quotes the names that hold a blank or one of
        ( ) [ ] ' : ; , (their quotes doubled); quote="all" quotes every
        name.
        """
        return self._native.newick(quote)

    def __str__(self) -> str:
        return self.newick()

    def __repr__(self) -> str:
        return f"<tritree.Tree of {len(self.leaves)} leaves>"

    @property
    def leaves(self) -> list[str]:
        """The names of the leaves, in the order Newick writes them."""
        return self._native.leaves

    @property
    def messages(self) -> list[Message]:
        """The build's messages (taxa left out, notices), in order; for a
        tree from branch_support, its notices of replicates skipped."""
        return self._native.messages

    @property
    def rooted(self) -> bool:
        """Whether the root is the build's own (triangle method)."""
        return bool(self._native.rooted)

    def _taxon(self, taxon: Union[int, str]) -> int:
        if isinstance(taxon, str):
            try:
                return self._names.index(taxon)
            except ValueError:
                raise KeyError(taxon) from None
        return int(taxon)

    def path_length(self, a: Union[int, str], b: Union[int, str]) -> float:
        """The sum of the branch lengths between two taxa, by name or number."""
        return self._native.path_length(self._taxon(a), self._taxon(b))

    def nodes(self) -> list[tuple[int, float, int, str]]:
        """The nodes in preorder from the root: (parent, length, taxon, name),
        parent -1 for the root and taxon -1 for an inner node."""
        return self._native.nodes()

    @staticmethod
    def _root_is_a_branch(nodes: list[tuple[int, float, int, str]]) -> bool:
        """Whether the root splits a branch in two (two children), as a
        root that stands for an ancestor does; a build's root joins three
        branches, and its tree is unrooted for comparisons."""
        return sum(1 for parent, _, _, _ in nodes if parent == 0) == 2

    @property
    def root(self) -> Node:
        """The root Node, to walk the tree by parent and children."""
        made: list[Node] = []
        for parent, length, taxon, name in self.nodes():
            has_length = parent >= 0 and not np.isnan(length)
            node = Node(made[parent] if parent >= 0 else None, length if has_length else None, name,
                        taxon if taxon >= 0 else None)
            if parent >= 0:
                made[parent].children.append(node)
            made.append(node)
        return made[0]

    def root_midpoint(self) -> "Tree":
        """The tree rooted at the midpoint of its longest path between two
        leaves, as --root midpoint roots it; path lengths are kept and
        labels go with their branches. Raises ValueError for a branch
        without a length."""
        return Tree(_tritree.root_midpoint(self._native), self._names)

    def root_outgroup(self, names: Union[str, Sequence[str]]) -> "Tree":
        """The tree rooted on the branch above the outgroup's leaves, as
        --root outgroup:NAMES roots it. Raises ValueError for names not in
        the tree, none, or every leaf."""
        outgroup = [names] if isinstance(names, str) else _names(names)
        return Tree(_tritree.root_outgroup(self._native, outgroup), self._names)

    def to_dendropy(self, taxon_namespace: Any = None) -> Any:
        """A dendropy.Tree with the same names (underscores and quotes kept)
        and the inner nodes' labels (support values) as node labels.

        The tree is marked rooted when its root has two children, and
        unrooted when it joins three branches, as every build's root does
        (the triangle method's too), so that DendroPy compares it with
        another unrooted tree by its splits."""
        import dendropy

        if taxon_namespace is None:
            taxon_namespace = dendropy.TaxonNamespace()
        nodes = self.nodes()
        tree = dendropy.Tree(taxon_namespace=taxon_namespace, is_rooted=self._root_is_a_branch(nodes))
        made: list[Any] = []
        for parent, length, taxon, name in nodes:
            if parent < 0:
                node = tree.seed_node
            else:
                node = made[parent].new_child()
                node.edge.length = None if np.isnan(length) else length
            if taxon >= 0:
                node.taxon = taxon_namespace.require_taxon(label=name)
            elif name:
                node.label = name
            made.append(node)
        return tree

    def to_biophylo(self) -> Any:
        """A Bio.Phylo Newick tree with the same names, rooted as
        to_dendropy marks it, support labels as the clades' confidence
        (or their names, where a label is not a number)."""
        from Bio.Phylo.Newick import Clade, Tree as PhyloTree

        nodes = self.nodes()
        made: list[Any] = []
        for parent, length, taxon, name in nodes:
            clade = Clade(branch_length=None if parent < 0 or np.isnan(length) else length)
            if taxon >= 0:
                clade.name = name
            elif name:
                try:
                    clade.confidence = float(name)
                except ValueError:
                    clade.name = name
            if parent >= 0:
                made[parent].clades.append(clade)
            made.append(clade)
        return PhyloTree(root=made[0], rooted=self._root_is_a_branch(nodes))

    def to_skbio(self) -> Any:
        """A skbio.TreeNode with the same names, the inner nodes' labels
        (support values) as their names."""
        from skbio import TreeNode

        made: list[Any] = []
        for parent, length, taxon, name in self.nodes():
            node = TreeNode(name=name if taxon >= 0 or name else None, length=None if parent < 0 or np.isnan(length) else length)
            if parent >= 0:
                made[parent].append(node)
            made.append(node)
        return made[0]


def build_tree(
    distances: Any,
    names: Optional[Sequence[Any]] = None,
    method: str = "triangle",
    threads: int = 1,
    progress: Optional[Callable[[int, int], None]] = None,
    max_taxa: Optional[int] = None,
    refine: Optional[str] = None,
) -> Tree:
    """Builds the tree of a distance matrix.

    distances: a square array, a pandas DataFrame, a scikit-bio
    DistanceMatrix, or a Matrix or Distances of this module; NaN or a
    negative number is missing. names: the taxa's names, by default the
    frame's or matrix's, else t1..tn. method: one of methods(). threads:
    the threads a build may use; the tree is the same for any number.

    refine: what is done to the tree of nj, bionj, mvr or mvr-fill once
    built, "none" or "nni" (interchanges that shorten its balanced
    minimum-evolution length); by default "nni" for Distances, as
    tritree --alignment does, and "none" for a matrix.

    progress, unless None, is called on the calling thread (with the GIL)
    as the build goes, with the taxa placed (triangle) or the nodes joined
    so far and their total, at most a hundred times a build, the last
    time with done == total; mvr-fill on an incomplete matrix counts the
    joins of both its rounds. An exception it raises, or KeyboardInterrupt,
    stops the build and is raised. The tree is the same with or without
    it.

    max_taxa: the most taxa the matrix may have, as the programs'
    --max-taxa; by default as many as a matrix of single-precision
    distances fits in the memory this process may use (the machine's,
    lowered by a cgroup limit).

    Distances (from distances()) without other names are built from as they
    were measured, at double precision: the tree tritree --alignment builds.

    Raises BuildError (a ValueError) when no tree can be built, ValueError
    for a matrix that is not square or of no taxa or an unknown method,
    TypeError for progress that is not callable, MemoryError for a matrix
    of more taxa than max_taxa (before its distances are made, saying how
    many taxa fit) and when memory runs out during the build.
    """
    limit = _max_taxa(max_taxa)
    if isinstance(distances, Distances) and names is None:
        native = _tritree.build_tree_of_distances(
            distances._native, method, _threads(threads), progress, "nni" if refine is None else refine
        )
        return Tree(native, distances.names)
    array, taxa = _array_and_names(distances, names, limit)
    native = _tritree.build_tree(
        array, taxa, method, _threads(threads), progress, limit, "none" if refine is None else refine
    )
    return Tree(native, taxa)


def complete(
    distances: Any,
    names: Optional[Sequence[Any]] = None,
    method: str = "triangle",
    messages: bool = False,
    progress: Optional[Callable[[int, int], None]] = None,
    max_taxa: Optional[int] = None,
) -> Union[np.ndarray, tuple[np.ndarray, list[Message]]]:
    """The matrix with its missing distances filled with the tree's path lengths.

    A float64 array: known distances as given (at single precision), a
    missing one between two taxa of the tree the path length between them
    (with the neighbor-joining family, each negative branch length taken as
    0), NaN where a taxon was left out of the tree; 0 on the diagonal. With
    messages=True, (the array, the build's messages), which Tree.messages
    would hold. progress and max_taxa are build_tree's; MemoryError for a
    matrix of more taxa than max_taxa, as there.
    """
    limit = _max_taxa(max_taxa)
    if isinstance(distances, Distances) and names is None:
        completed, told = _tritree.complete_distances(distances._native, method, progress)
    else:
        array, taxa = _array_and_names(distances, names, limit)
        completed, told = _tritree.complete(array, taxa, method, progress, limit)
    return (completed, told) if messages else completed


def branch_support(
    tree: Tree,
    replicates: Iterable[Union[Tree, str]],
    metric: str = "fbp",
    percent: bool = False,
    threads: int = 1,
) -> Tree:
    """The tree with each inner node labelled with the support of the branch
    above it, as tritree-support labels it.

    replicates: trees built from replicates of the data, as tritree.Tree or
    Newick strings (one tree each), matched to the tree by leaf name; a
    replicate lacking some taxa judges each branch on the taxa it has.
    metric: "fbp", the share of replicates holding the branch's split, or
    "tbe", the transfer bootstrap expectation. percent: labels as
    percentages instead of proportions. A replicate with fewer than four of
    the tree's taxa is skipped, with a notice in the result's messages.

    Raises ValueError for a replicate with a name the tree lacks or a name
    twice, Newick that does not read, an unknown metric, or no replicate
    left to judge by (none given, or every one skipped).
    """
    natives = [replicate._native if isinstance(replicate, Tree) else replicate for replicate in replicates]
    native = _tritree.branch_support(tree._native, natives, metric, percent, _threads(threads))
    return Tree(native, tree._names)


def read_newick(text: str) -> Tree:
    """One tree from Newick text, as tritree-support reads its trees: the
    leaves' names, the branch lengths and the inner nodes' labels. Rooted
    when its root has two children. Raises ValueError for text that is not
    one Newick tree."""
    native = _tritree.read_newick(text)
    return Tree(native, _names_by_taxon(native))


def _names_by_taxon(native: Any) -> list[str]:
    names: dict[int, str] = {}
    for _, _, taxon, name in native.nodes():
        if taxon >= 0:
            names[taxon] = name
    return [names.get(k, "") for k in range(max(names, default=-1) + 1)]


def consensus(trees: Iterable[Union[Tree, str]], percent: bool = False) -> Tree:
    """The majority-rule consensus of trees (tritree.Tree or Newick
    strings), as tritree-support --consensus makes it: the splits in more
    than half of them, each inner node labelled with the share holding it,
    no branch lengths. Trees of fewer than four leaves are skipped and taxa
    not in every tree left out, with notices in messages. Raises ValueError
    when no tree counts."""
    natives = [tree._native if isinstance(tree, Tree) else tree for tree in trees]
    native = _tritree.consensus(natives, percent)
    return Tree(native, _names_by_taxon(native))


class Matrix(NamedTuple):
    """A matrix read from a file: its names, and its distances as float64
    with NaN where missing."""

    names: list[str]
    distances: np.ndarray


def _matrices(path: str, format: str, threads: int, max_taxa: Optional[int]) -> Iterator[Matrix]:
    reader = _tritree.FileReader(path, format, threads, max_taxa)
    try:
        while (read := reader.next()) is not None:
            yield Matrix(read[0], read[1])
    finally:
        reader.close()


def read_matrix(
    path: Union[str, os.PathLike],
    format: str = "square",
    datasets: bool = False,
    threads: int = 1,
    max_taxa: Optional[int] = None,
) -> Union[Matrix, Iterator[Matrix]]:
    """Reads a matrix file (plain, gzip, zstd or bzip2) as the programs do.

    format: one of formats(), as --format. With
    datasets=True, a generator of the file's matrices one after another.
    Text that is not a matrix raises ValueError with the programs' message.
    max_taxa: the most taxa a pair list may name, as --max-taxa (by default
    what fits in memory, as build_tree's); a list naming more raises
    MemoryError before its matrix is made.
    """
    path = os.fspath(path)
    limit = _max_taxa(max_taxa)
    if datasets:
        return _matrices(path, format, _threads(threads), limit)
    reader = _tritree.FileReader(path, format, _threads(threads), limit)
    try:
        names, distances, _ = reader.next()
    finally:
        reader.close()
    return Matrix(names, distances)


# Sequences as distances() and bootstrap_tree() take them.
Sequences = Union[str, os.PathLike, Any, dict, Iterable[tuple[str, str]]]


def _alignment(sequences: Any, alphabet: Optional[str]) -> Any:
    """The native alignment of a path, a file, a dict or (name, row) pairs."""
    if isinstance(sequences, (str, os.PathLike)):
        return _tritree.read_alignment_file(os.fspath(sequences), alphabet)
    if hasattr(sequences, "read"):
        text = sequences.read()
        return _tritree.read_alignment_text(text.encode() if isinstance(text, str) else bytes(text), alphabet)
    pairs = sequences.items() if isinstance(sequences, dict) else sequences
    names: list[str] = []
    rows: list[str] = []
    for entry in pairs:
        try:
            name, row = entry
        except (TypeError, ValueError):
            raise TypeError(
                "sequences must be a path, a file, a dict of names to aligned strings, or (name, string) pairs"
            ) from None
        if not isinstance(name, str) or not isinstance(row, str):
            raise TypeError(f"sequence {len(names) + 1}: the name and the sequence must be strings")
        names.append(name)
        rows.append(row)
    return _tritree.alignment_of_rows(names, rows, alphabet)


class Distances:
    """The distances between aligned sequences, as distances() measures them.

    names: the sequences' names, in input order. distances: a float64 array,
    NaN where a pair is missing, 0 on the diagonal. model: the model's name.
    pairs_too_few_sites: the pairs left missing for sharing fewer than
    min_sites sites where neither has a gap or an ambiguous character.
    pairs_saturated: the pairs too far apart for the model to measure, left
    missing, or given the distance saturated_cap when one was given.
    pairs_missing: the pairs left missing, for either reason.

    build_tree() and complete() take it as it is.
    """

    __slots__ = ("_native", "_array")

    def __init__(self, native: Any) -> None:
        self._native = native
        self._array: Optional[np.ndarray] = None

    @property
    def names(self) -> list[str]:
        return self._native.names

    @property
    def distances(self) -> np.ndarray:
        if self._array is None:
            self._array = self._native.array()
            self._array.flags.writeable = False
        return self._array

    @property
    def model(self) -> str:
        return self._native.model

    @property
    def min_sites(self) -> int:
        return self._native.min_sites

    @property
    def saturated_cap(self) -> Optional[float]:
        return self._native.saturated_cap

    @property
    def pairs_too_few_sites(self) -> int:
        return self._native.pairs_too_few_sites

    @property
    def pairs_saturated(self) -> int:
        return self._native.pairs_saturated

    @property
    def pairs_missing(self) -> int:
        return self.pairs_too_few_sites + (self.pairs_saturated if self.saturated_cap is None else 0)

    def __len__(self) -> int:
        return len(self.names)

    def __repr__(self) -> str:
        return (
            f"<tritree.Distances of {len(self)} sequences under {self.model}, "
            f"missing pairs: {self.pairs_missing}>"
        )


def distances(
    sequences: Sequences,
    model: Optional[str] = None,
    gamma: Optional[float] = None,
    min_sites: int = 1,
    saturated: Optional[float] = None,
    alphabet: Optional[str] = None,
    threads: int = 1,
) -> Distances:
    """The distances between aligned sequences under a substitution model.

    sequences: a path or a file (FASTA, PHYLIP, NEXUS, Clustal or
    Stockholm, told by its first bytes; gzip, zstd or bzip2 decompressed), a
    dict of names to aligned strings, or (name, string) pairs. model: one of
    models(); by default k2p for DNA, lg for protein, as the programs.
    gamma: the shape of a gamma distribution of rates across sites, None for
    equal rates. min_sites: a pair with fewer sites where neither has a gap
    or an ambiguous character is left missing. saturated: None to leave a
    pair too far apart for the model missing, or the distance to give it.
    alphabet: "dna" or "protein", by default told from the characters.
    threads: the threads measuring; the distances are the same for any
    number.

    Raises AlignmentError (a ValueError; line and column tell where) for
    text that is no alignment or sequences that are not aligned, ValueError
    for an unknown model or one of the other alphabet, OSError for a file
    that cannot be read.
    """
    alignment = _alignment(sequences, alphabet)
    return Distances(_tritree.distances(alignment, model, gamma, min_sites, saturated, _threads(threads)))


def bootstrap_tree(
    sequences: Sequences,
    replicates: int = 100,
    seed: int = 1,
    method: str = "mvr-fill",
    metric: str = "fbp",
    percent: bool = False,
    model: Optional[str] = None,
    gamma: Optional[float] = None,
    min_sites: int = 1,
    saturated: Optional[float] = None,
    alphabet: Optional[str] = None,
    threads: int = 1,
    progress: Optional[Callable[[int, int], None]] = None,
    refine: str = "nni",
) -> Tree:
    """The tree of aligned sequences, each inner node labelled with the
    support of the branch above it among the trees of bootstrap replicates,
    as tritree --alignment --bootstrap labels it.

    Each replicate draws the alignment's columns with replacement; the same
    seed gives the same replicates, and the same labels, for any number of
    threads. method: the main tree's and the replicates' (by default
    mvr-fill, tritree --alignment's); refine: what is done to each tree
    once built, as for build_tree() (by default "nni", tritree
    --alignment's); metric: "fbp" or "tbe"; percent:
    labels as percentages. progress, unless None, is called with each
    replicate done (from 1, in order) and their number; an exception it
    raises, or KeyboardInterrupt, stops the bootstrap and is raised. The
    other arguments are those of distances().
    The labels are the inner nodes' names in nodes() and newick(); the
    tree's messages are the main build's, then the support's notices, then
    (kind "replicates_failed") how many replicates gave no tree.

    Raises what distances() and build_tree() raise, and ValueError when no
    replicate holds four of the tree's taxa.
    """
    alignment = _alignment(sequences, alphabet)
    native = _tritree.bootstrap_tree(
        alignment, replicates, seed, method, metric, percent, model, gamma, min_sites, saturated, _threads(threads),
        progress, refine,
    )
    return Tree(native, alignment.names)
