"""Type stubs of tritree's native part."""

from typing import Callable, Optional, Union

import numpy as np
import numpy.typing as npt

__version__: str

class BuildError(ValueError):
    messages: list[Message]

class AlignmentError(ValueError):
    line: int
    column: int

class Message:
    @property
    def severity(self) -> str: ...
    @property
    def kind(self) -> str: ...
    @property
    def text(self) -> str: ...
    @property
    def taxa(self) -> list[str]: ...

class NativeTree:
    def newick(self, quote: str = "needed") -> str: ...
    @property
    def leaves(self) -> list[str]: ...
    def path_length(self, a: int, b: int) -> float: ...
    def nodes(self) -> list[tuple[int, float, int, str]]: ...
    @property
    def messages(self) -> list[Message]: ...
    @property
    def rooted(self) -> bool: ...

def read_newick(text: str) -> NativeTree: ...
def root_midpoint(tree: NativeTree) -> NativeTree: ...
def root_outgroup(tree: NativeTree, names: list[str]) -> NativeTree: ...
def consensus(trees: list[Union[NativeTree, str]], percent: bool = False) -> NativeTree: ...

class FileReader:
    def __init__(
        self, path: str, format: str = "square", threads: int = 1, max_taxa: Optional[int] = None
    ) -> None: ...
    def next(self) -> Optional[tuple[list[str], npt.NDArray[np.float64], bool]]: ...
    def close(self) -> None: ...

def build_tree(
    distances: npt.ArrayLike,
    names: list[str],
    method: str = "triangle",
    threads: int = 1,
    progress: Optional[Callable[[int, int], None]] = None,
    max_taxa: Optional[int] = None,
    refine: str = "none",
) -> NativeTree: ...
def complete(
    distances: npt.ArrayLike,
    names: list[str],
    method: str = "triangle",
    progress: Optional[Callable[[int, int], None]] = None,
    max_taxa: Optional[int] = None,
) -> tuple[npt.NDArray[np.float64], list[Message]]: ...
def check_taxa(taxa: int, max_taxa: Optional[int] = None) -> None: ...
def branch_support(
    tree: NativeTree,
    replicates: list[Union[NativeTree, str]],
    metric: str = "fbp",
    percent: bool = False,
    threads: int = 1,
) -> NativeTree: ...
class NativeAlignment:
    @property
    def names(self) -> list[str]: ...
    @property
    def alphabet(self) -> str: ...
    @property
    def sites(self) -> int: ...

def alignment_of_rows(names: list[str], rows: list[str], alphabet: Optional[str] = None) -> NativeAlignment: ...
def read_alignment_file(path: str, alphabet: Optional[str] = None) -> NativeAlignment: ...
def read_alignment_text(text: bytes, alphabet: Optional[str] = None) -> NativeAlignment: ...

class NativeDistances:
    @property
    def names(self) -> list[str]: ...
    def array(self) -> npt.NDArray[np.float64]: ...
    model: str
    pairs_too_few_sites: int
    pairs_saturated: int
    saturated_cap: Optional[float]
    min_sites: int

def distances(
    alignment: NativeAlignment,
    model: Optional[str] = None,
    gamma: Optional[float] = None,
    min_sites: int = 1,
    saturated: Optional[float] = None,
    threads: int = 1,
) -> NativeDistances: ...
def build_tree_of_distances(
    distances: NativeDistances,
    method: str = "triangle",
    threads: int = 1,
    progress: Optional[Callable[[int, int], None]] = None,
    refine: str = "none",
) -> NativeTree: ...
def complete_distances(
    distances: NativeDistances, method: str = "triangle", progress: Optional[Callable[[int, int], None]] = None
) -> tuple[npt.NDArray[np.float64], list[Message]]: ...
def bootstrap_tree(
    alignment: NativeAlignment,
    replicates: int,
    seed: int,
    method: str,
    metric: str = "fbp",
    percent: bool = False,
    model: Optional[str] = None,
    gamma: Optional[float] = None,
    min_sites: int = 1,
    saturated: Optional[float] = None,
    threads: int = 1,
    progress: Optional[Callable[[int, int], None]] = None,
    refine: str = "none",
) -> NativeTree: ...
def models() -> list[str]: ...
def methods() -> list[str]: ...
def formats() -> list[str]: ...
