"""File names for document-imaging programs.

A Naming holds a naming schema and its settings and composes, for every
sheet side, the file name, a temporary name and the directory:

    >>> import zibname
    >>> job = zibname.Naming(schema='####\\\\$$$$####', root='SCAN', prefix='scans', suffix='.tif')
    >>> job.name(1, 1, 'back').file
    'scans/0001/SCAN0002.tif'

translate, check, infer and make_dir give the library's other services;
every failure of the library raises a subclass of zibname.Error.
"""

from ._zibname import (
    Error,
    InferenceError,
    InvalidNameError,
    MakeDirError,
    MissingTagError,
    Name,
    NameIterator,
    Naming,
    OutOfMemoryError,
    ProfileError,
    SchemaError,
    TagError,
    __version__,
    check,
    infer,
    make_dir,
    translate,
)

__all__ = [
    "Error",
    "InferenceError",
    "InvalidNameError",
    "MakeDirError",
    "MissingTagError",
    "Name",
    "NameIterator",
    "Naming",
    "OutOfMemoryError",
    "ProfileError",
    "SchemaError",
    "TagError",
    "check",
    "infer",
    "make_dir",
    "translate",
]
