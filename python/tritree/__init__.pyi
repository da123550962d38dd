"""Type stubs of the tritree package."""

import os
from typing import IO, Any, Callable, Iterable, Iterator, Literal, NamedTuple, Optional, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

from ._tritree import AlignmentError as AlignmentError, BuildError as BuildError, Message as Message

__version__: str

def methods() -> list[str]: ...
def formats() -> list[str]: ...
def models() -> list[str]: ...

class Node:
    parent: Optional[Node]
    children: list[Node]
    length: Optional[float]
    name: str
    taxon: Optional[int]
    @property
    def is_leaf(self) -> bool: ...
    @property
    def label(self) -> Optional[str]: ...
    def walk(self) -> Iterator[Node]: ...
    def leaves(self) -> list[Node]: ...

class Tree:
    def newick(self, quote: Literal["needed", "all"] = "needed") -> str: ...
    @property
    def leaves(self) -> list[str]: ...
    @property
    def messages(self) -> list[Message]: ...
    @property
    def rooted(self) -> bool: ...
    def path_length(self, a: Union[int, str], b: Union[int, str]) -> float: ...
    def nodes(self) -> list[tuple[int, float, int, str]]: ...
    @property
    def root(self) -> Node: ...
    def root_midpoint(self) -> Tree: ...
    def root_outgroup(self, names: Union[str, Sequence[str]]) -> Tree: ...
    def to_dendropy(self, taxon_namespace: Any = None) -> Any: ...
    def to_biophylo(self) -> Any: ...
    def to_skbio(self) -> Any: ...

def read_newick(text: str) -> Tree: ...
def consensus(trees: Iterable[Union[Tree, str]], percent: bool = False) -> Tree: ...

class Distances:
    @property
    def names(self) -> list[str]: ...
    @property
    def distances(self) -> npt.NDArray[np.float64]: ...
    @property
    def model(self) -> str: ...
    @property
    def min_sites(self) -> int: ...
    @property
    def saturated_cap(self) -> Optional[float]: ...
    @property
    def pairs_too_few_sites(self) -> int: ...
    @property
    def pairs_saturated(self) -> int: ...
    @property
    def pairs_missing(self) -> int: ...
    def __len__(self) -> int: ...

Sequences = Union[str, os.PathLike[str], IO[str], IO[bytes], dict[str, str], Iterable[tuple[str, str]]]

def distances(
    sequences: Sequences,
    model: Optional[str] = None,
    gamma: Optional[float] = None,
    min_sites: int = 1,
    saturated: Optional[float] = None,
    alphabet: Optional[Literal["dna", "protein"]] = None,
    threads: int = 1,
) -> Distances: ...
def bootstrap_tree(
    sequences: Sequences,
    replicates: int = 100,
    seed: int = 1,
    method: str = "mvr-fill",
    metric: Literal["fbp", "tbe"] = "fbp",
    percent: bool = False,
    model: Optional[str] = None,
    gamma: Optional[float] = None,
    min_sites: int = 1,
    saturated: Optional[float] = None,
    alphabet: Optional[Literal["dna", "protein"]] = None,
    threads: int = 1,
    progress: Optional[Callable[[int, int], None]] = None,
    refine: str = "nni",
) -> Tree: ...
def build_tree(
    distances: Any,
    names: Optional[Sequence[Any]] = None,
    method: str = "triangle",
    threads: int = 1,
    progress: Optional[Callable[[int, int], None]] = None,
    max_taxa: Optional[int] = None,
    refine: Optional[str] = None,
) -> Tree: ...
def branch_support(
    tree: Tree,
    replicates: Iterable[Union[Tree, str]],
    metric: Literal["fbp", "tbe"] = "fbp",
    percent: bool = False,
    threads: int = 1,
) -> Tree: ...
@overload
def complete(
    distances: Any,
    names: Optional[Sequence[Any]] = None,
    method: str = "triangle",
    messages: Literal[False] = False,
    progress: Optional[Callable[[int, int], None]] = None,
    max_taxa: Optional[int] = None,
) -> npt.NDArray[np.float64]: ...
@overload
def complete(
    distances: Any,
    names: Optional[Sequence[Any]] = None,
    method: str = "triangle",
    *,
    messages: Literal[True],
    progress: Optional[Callable[[int, int], None]] = None,
    max_taxa: Optional[int] = None,
) -> tuple[npt.NDArray[np.float64], list[Message]]: ...

class Matrix(NamedTuple):
    names: list[str]
    distances: npt.NDArray[np.float64]

@overload
def read_matrix(
    path: Union[str, os.PathLike[str]],
    format: str = "square",
    datasets: Literal[False] = False,
    threads: int = 1,
    max_taxa: Optional[int] = None,
) -> Matrix: ...
@overload
def read_matrix(
    path: Union[str, os.PathLike[str]],
    format: str = "square",
    *,
    datasets: Literal[True],
    threads: int = 1,
    max_taxa: Optional[int] = None,
) -> Iterator[Matrix]: ...
