import os
from typing import Callable, Iterable, Iterator, Literal, Mapping, NamedTuple, Optional, Tuple, Union

__version__: str

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Side = Literal["front", "back"]
# callback(variables, sheet, batch): a variable list to use instead, or None.
_Callback = Callable[[str, int, int], Optional[str]]

class Error(Exception):
    """A failure of the naming library."""

    code: int
    """The library's result code (negative)."""
    text: str
    """The code in words."""

class SchemaError(Error): ...
class InvalidNameError(Error): ...
class OutOfMemoryError(Error, MemoryError): ...
class MissingTagError(Error): ...
class MakeDirError(Error): ...
class ProfileError(Error): ...
class TagError(Error): ...
class InferenceError(Error): ...

class Name(Tuple[str, str, str]):
    """The names of one sheet side."""

    @property
    def file(self) -> str: ...
    @property
    def temp(self) -> str: ...
    @property
    def dir(self) -> str: ...

class NameIterator(Iterator[Tuple[int, _Side, Name]]):
    def __iter__(self) -> NameIterator: ...
    def __next__(self) -> Tuple[int, _Side, Name]: ...
    def __length_hint__(self) -> int: ...

class Naming:
    """A naming job: a schema and the settings that turn sheet sides into names."""

    def __init__(
        self,
        schema: Optional[str] = None,
        root: Optional[str] = None,
        prefix: Optional[_Path] = None,
        suffix: Optional[str] = None,
        long_names: bool = True,
        variables: Union[Mapping[str, Union[str, int]], _Callback, None] = None,
        callback: Optional[_Callback] = None,
    ) -> None: ...
    def name(self, batch: int, sheet: int, side: _Side = "front") -> Name:
        """The names of one side of a sheet (from 1) in a batch."""
    def names(self, sheets: Union[int, Iterable[int]], batch: int = 1) -> NameIterator:
        """(sheet, side, name) for both sides of each sheet, fronts only when single-sided."""
    def save(self, path: _Path, section: str) -> None:
        """Saves the settings in a section of a profile (INI) file."""
    @staticmethod
    def load(
        path: _Path,
        section: str,
        *,
        variables: Union[Mapping[str, Union[str, int]], _Callback, None] = None,
        callback: Optional[_Callback] = None,
    ) -> Naming:
        """A Naming with the settings a section of a profile file keeps."""
    @property
    def schema(self) -> str: ...
    @property
    def root(self) -> str: ...
    @property
    def prefix(self) -> str: ...
    @property
    def suffix(self) -> str: ...
    @property
    def long_names(self) -> bool: ...
    @property
    def single_sided(self) -> bool: ...
    @property
    def next(self) -> Optional[str]:
        """For a Naming from infer: the name that continues the samples."""

def translate(pattern: str) -> dict[str, str]:
    """The tags a schema translates into."""

def check(name: _Path, long_names: bool = True) -> Tuple[bool, str]:
    """(valid, reason): reason names the broken rule and its position, "" for a valid name."""

def infer(names: Iterable[_Path]) -> Naming:
    """A Naming that continues the numbering of existing file names."""

def make_dir(path: _Path) -> None:
    """Creates every missing level of a directory path."""
