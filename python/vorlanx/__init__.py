"""Decoding Compact RINEX 1.0 to RINEX 2 observation text.

The interface of the standard library's compression modules (bz2, lzma,
zlib), over the vorlanx library:

- decompress(data): a whole compact file (any bytes-like object) to its
  RINEX text, as bytes.
- Decompressor(): the same for a file that arrives in pieces.
- open(file, mode="rt"): the RINEX text of a compact file, plain or
  gzip-compressed, as a file object.
- Error: what an invalid or truncated file raises, with the error number,
  line and message of the vorlanx program and the text before the error.

The text is byte for byte what the vorlanx program writes, and an error's
message is what it prints. The decoder runs without the GIL, so threads
decoding files of their own run at once.
"""

import builtins
import gzip
import io
import os

__all__ = ["Error", "Decompressor", "decompress", "open"]


class Error(ValueError):
    """An invalid or truncated compact file.

    Attributes:
        code: the vorlanx program's error number (5 to 20, 24, as its manual
            lists them), or None for a file that vorlanx.open() refuses
            before decoding (a .Z file).
        line: the number of the input line the error is about, from 1, or
            None.
        message: the whole text the program prints on standard error,
            without the final newline (one character for each byte of the
            quoted input line).
        partial: the RINEX text (bytes) of the complete records before the
            error that the caller has not yet received: all of it from
            decompress(); from a Decompressor or a file of open(), the text
            that its calls had not returned, so that what they returned
            followed by partial is exactly what the program writes.

    str(error) is the first line of the message.
    """

    def __init__(self, message, code=None, line=None, partial=b""):
        super().__init__(message.split("\n", 1)[0])
        self.message = message
        self.code = code
        self.line = line
        self.partial = partial


# The extension raises the Error above, so it is imported after it.
from ._vorlanx import VERSION as _VERSION  # noqa: E402
from ._vorlanx import Decompressor, decompress  # noqa: E402

__version__ = _VERSION

# How much of the compact file a file object of open() reads at a time: one
# block of the decoder's input.
_READ_SIZE = 256 * 1024

_GZIP_MAGIC = b"\x1f\x8b"
_LZW_MAGIC = b"\x1f\x9d"


class _CompactSource:
    """The compact bytes of a file: `head`, the first bytes already read
    from `stream` to tell how the file is compressed, then the rest of it."""

    def __init__(self, head, stream):
        self._head = head
        self._stream = stream

    def read(self, size=-1):
        head = self._head
        if head:
            self._head = b""
            if size is not None and 0 <= size <= len(head):
                self._head = head[size:]
                return head[:size]
            rest = self._stream.read(-1 if size is None or size < 0 else size - len(head))
            return head + (rest or b"")
        return self._stream.read(size)


def _read_head(stream, size):
    head = b""
    while len(head) < size:
        piece = stream.read(size - len(head))
        if not piece:
            break
        if not isinstance(piece, (bytes, bytearray)):
            raise TypeError(
                "vorlanx.open() needs a binary file object (opened with mode 'rb'), "
                "not one that reads %s" % type(piece).__name__
            )
        head += piece
    return bytes(head)


class _RinexFile(io.BufferedIOBase):
    """The RINEX text of a compact file, read as a binary file.

    The text comes from a Decompressor fed the compact file in blocks. When
    the file turns out invalid, the read that meets the error raises
    vorlanx.Error, whose partial holds every byte of text before it that
    the reads had not returned.
    """

    def __init__(self, file):
        super().__init__()
        self._stream = None  # the file that this object opened and closes
        self._gzip = None
        self._source = None
        self._decompressor = Decompressor()
        self._text = b""  # decoded text not yet read, from self._pos
        self._pos = 0
        self._end = False  # the decoder has given all of its text
        self.mode = "rb"
        if isinstance(file, (str, bytes, os.PathLike)):
            self._stream = stream = builtins.open(file, "rb")
            self.name = os.fspath(file)
        elif hasattr(file, "read"):
            stream = file
            name = getattr(file, "name", None)
            if isinstance(name, (str, bytes)):
                self.name = name
        else:
            raise TypeError(
                "file must be a str, bytes or os.PathLike path, or a binary file object, not %s"
                % type(file).__name__
            )
        try:
            head = _read_head(stream, 2)
            if head == _LZW_MAGIC:
                raise Error(
                    "ERROR : the file is compressed with LZW (a .Z file), which vorlanx.open() "
                    "does not read.\n"
                    "        Decompress it with gzip -dc first: gzip -dc FILE.Z > FILE, or pass "
                    "the output of gzip -dc FILE.Z to vorlanx.open() as a file object."
                )
            source = _CompactSource(head, stream)
            if head == _GZIP_MAGIC:
                self._gzip = source = gzip.GzipFile(fileobj=source, mode="rb")
            self._source = source
        except BaseException:
            self._close_sources()
            raise

    def readable(self):
        self._check_open()
        return True

    def seekable(self):
        self._check_open()
        return False

    def writable(self):
        self._check_open()
        return False

    def _check_open(self):
        if self.closed:
            raise ValueError("I/O operation on closed file.")

    def _decode_more(self):
        """The next text of the decoder (b"" at the end of the file), for a
        buffer that has been read to its end."""
        if self._end:
            return b""
        while True:
            # After a 0x1A byte, the end of the file, nothing more is read.
            piece = b"" if self._decompressor.eof else self._source.read(_READ_SIZE)
            if piece:
                text = self._decompressor.decompress(piece)
            else:
                text = self._decompressor.flush()
                self._end = True
            if text or self._end:
                return text

    def _collect(self, size, line):
        """Up to `size` bytes of text (all for a negative size), up to and
        including the next newline when `line`."""
        self._check_open()
        parts = []
        wanted = size if size is not None and size >= 0 else None
        try:
            while wanted is None or wanted > 0:
                if self._pos == len(self._text):
                    self._text = self._decode_more()
                    self._pos = 0
                    if not self._text:
                        break
                stop = len(self._text)
                if line:
                    newline = self._text.find(b"\n", self._pos)
                    if newline >= 0:
                        stop = newline + 1
                if wanted is not None:
                    stop = min(stop, self._pos + wanted)
                    wanted -= stop - self._pos
                parts.append(self._text if self._pos == 0 and stop == len(self._text)
                             else self._text[self._pos:stop])
                self._pos = stop
                if line and parts[-1].endswith(b"\n"):
                    break
        except Error as error:
            # The text before the error that this call took from the
            # buffer goes with the error, as the call returns none of it.
            error.partial = b"".join(parts) + error.partial
            raise
        return b"".join(parts)

    def read(self, size=-1):
        return self._collect(size, False)

    def read1(self, size=-1):
        self._check_open()
        if size == 0:
            return b""
        if self._pos == len(self._text):
            self._text = self._decode_more()
            self._pos = 0
        available = len(self._text) - self._pos
        return self._collect(available if size is None or size < 0 else min(size, available), False)

    def readline(self, size=-1):
        return self._collect(size, True)

    def peek(self, size=0):
        self._check_open()
        if self._pos == len(self._text):
            self._text = self._decode_more()
            self._pos = 0
        return self._text[self._pos:]

    def readinto(self, buffer):
        with memoryview(buffer) as view, view.cast("B") as target:
            data = self.read(len(target))
            target[: len(data)] = data
        return len(data)

    def readinto1(self, buffer):
        with memoryview(buffer) as view, view.cast("B") as target:
            data = self.read1(len(target))
            target[: len(data)] = data
        return len(data)

    def _close_sources(self):
        try:
            if self._gzip is not None:
                self._gzip.close()
        finally:
            self._gzip = None
            self._source = None
            if self._stream is not None:
                stream, self._stream = self._stream, None
                stream.close()

    def close(self):
        if self.closed:
            return
        try:
            self._close_sources()
        finally:
            self._text = b""
            self._pos = 0
            super().close()


def open(file, mode="rt", encoding=None, errors=None, newline=None):
    """Open the RINEX text of a Compact RINEX file as a file object.

    file is a path (str, bytes or os.PathLike) or a binary file object,
    holding the compact file plain or gzip-compressed (told by its first
    bytes, 1f 8b). A .Z file (LZW, 1f 9d) is refused with an Error that
    names gzip -dc, which decompresses it.

    mode "rb" gives the text as bytes; "rt" or "r" as str, through an
    io.TextIOWrapper with the given encoding ("ascii" when None, as RINEX
    is ASCII text), errors and newline. Closing the file object closes the
    file it opened, and never a file object passed in.

    An invalid or truncated compact file raises Error from the read that
    meets the error; in "rb" mode its partial holds the text before the
    error that the reads had not returned.
    """
    if mode not in ("r", "rt", "rb"):
        raise ValueError("invalid mode: %r (vorlanx.open() takes 'r', 'rt' or 'rb')" % (mode,))
    if mode == "rb":
        for argument, value in (("encoding", encoding), ("errors", errors), ("newline", newline)):
            if value is not None:
                raise ValueError("Argument '%s' not supported in binary mode" % argument)
        return _RinexFile(file)
    binary = _RinexFile(file)
    try:
        return io.TextIOWrapper(binary, "ascii" if encoding is None else encoding, errors, newline)
    except BaseException:
        binary.close()
        raise
