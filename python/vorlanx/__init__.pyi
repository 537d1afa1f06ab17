import io
import os
import sys
from typing import Literal, Optional, Protocol, Union, overload

if sys.version_info >= (3, 12):
    from collections.abc import Buffer as _BytesLike
else:
    _BytesLike = Union[bytes, bytearray, memoryview]

class _BinaryReadable(Protocol):
    def read(self, size: int = ..., /) -> bytes: ...

_File = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", _BinaryReadable]

__version__: str
__all__ = ["Error", "Decompressor", "decompress", "open"]

class Error(ValueError):
    code: Optional[int]
    line: Optional[int]
    message: str
    partial: bytes
    def __init__(
        self, message: str, code: Optional[int] = ..., line: Optional[int] = ..., partial: bytes = ...
    ) -> None: ...

def decompress(data: _BytesLike, /) -> bytes: ...

class Decompressor:
    def __init__(self) -> None: ...
    def decompress(self, data: _BytesLike, /) -> bytes: ...
    def flush(self) -> bytes: ...
    @property
    def eof(self) -> bool: ...
    @property
    def needs_input(self) -> bool: ...

@overload
def open(
    file: _File,
    mode: Literal["rb"],
    encoding: None = ...,
    errors: None = ...,
    newline: None = ...,
) -> io.BufferedIOBase: ...
@overload
def open(
    file: _File,
    mode: Literal["r", "rt"] = ...,
    encoding: Optional[str] = ...,
    errors: Optional[str] = ...,
    newline: Optional[str] = ...,
) -> io.TextIOWrapper: ...
