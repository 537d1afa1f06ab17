"""Tests of the vorlanx Python module against the program's expected results.

Every golden case (tests/golden/<case>.in with .out, .err and .exit) and
every pair of the shared corpus (VORLANX_CORPUS_DIR, pairs/ and more-types/)
goes through decompress(), through a Decompressor fed in random pieces and
through open() on plain and gzip-compressed copies; each must give the
program's output, and for a failing input its error number, line, message
and the text it writes before the message.
"""

import ast
import gzip
import importlib.metadata
import io
import os
import pathlib
import pickle
import random
import re
import sys
import tempfile
import threading
import unittest
import zlib

import vorlanx

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
GOLDEN = SOURCE / "tests" / "golden"
CORPUS = pathlib.Path(os.environ.get("VORLANX_CORPUS_DIR") or SOURCE.parent / "shared" / "corpus")

# Golden cases that end with an error but are not named after its number.
ERROR_CODE_OF_CASE = {"eof_1a_inside_line": 8}


class Case:
    """One input and what the program gives for it."""

    def __init__(self, name, data, out, err, status):
        self.name = name
        self.data = data
        self.out = out
        self.err = err
        self.status = status

    @property
    def fails(self):
        return self.status != 0

    def expected_code(self):
        match = re.match(r"err(\d\d)_", self.name)
        return int(match.group(1)) if match else ERROR_CODE_OF_CASE[self.name]

    def expected_line(self):
        """The line number that the message names (the version line, 1,
        for error 5, whose message names none)."""
        if self.expected_code() == 5:
            return 1
        match = re.search(rb"ERROR at line (\d+) :|after reading the line (\d+) :", self.err)
        if match is None:
            raise AssertionError("%s: no line number in %r" % (self.name, self.err))
        return int(match.group(1) or match.group(2))


def read_optional(path, default):
    return path.read_bytes() if path.exists() else default


def golden_cases():
    cases = []
    for source in sorted(GOLDEN.glob("*.in")):
        stem = source.with_suffix("")
        if stem.with_suffix(".args").exists():
            continue  # the command line of the program, not its input alone
        status = int(read_optional(stem.with_suffix(".exit"), b"0").strip() or b"0")
        cases.append(Case(stem.name, source.read_bytes(), read_optional(stem.with_suffix(".out"), b""),
                          read_optional(stem.with_suffix(".err"), b""), status))
    return cases


def corpus_cases():
    cases = []
    for folder in ("pairs", "more-types"):
        for compact in sorted((CORPUS / folder).glob("*.??d")):
            rinex = compact.with_name(compact.name[:-1] + "o")
            if rinex.exists():
                cases.append(Case(folder + "/" + compact.name, compact.read_bytes(), rinex.read_bytes(), b"", 0))
    return cases


GOLDEN_CASES = golden_cases()
CORPUS_CASES = corpus_cases()
CASES = GOLDEN_CASES + CORPUS_CASES


def random_pieces(data, rng):
    """data cut at random places, with empty pieces and single bytes among
    the pieces."""
    sizes = (0, 1, 1, 2, 3, 7, 80, 81, 255, 256, 1000, 4096, 70000)
    pos = 0
    while pos < len(data):
        size = rng.choice(sizes)
        yield data[pos:pos + size]
        pos += size


class ShortReads(io.RawIOBase):
    """A stream that can neither seek nor tell, handing out at most a few
    bytes per read, as a pipe or a socket may."""

    def __init__(self, data, seed):
        self._data = data
        self._pos = 0
        self._rng = random.Random(seed)

    def readable(self):
        return True

    def readinto(self, buffer):
        size = min(len(buffer), self._rng.choice((1, 2, 3, 100, 5000)), len(self._data) - self._pos)
        buffer[:size] = self._data[self._pos:self._pos + size]
        self._pos += size
        return size


def binary_lines(data):
    """The lines of a binary file: each up to and including its LF."""
    lines = [line + b"\n" for line in data.split(b"\n")]
    lines[-1] = lines[-1][:-1]
    return lines if lines[-1] else lines[:-1]


def universal_newlines(text):
    return text.replace("\r\n", "\n").replace("\r", "\n")


class ResultChecks(unittest.TestCase):
    def assert_error(self, error, case, partial=None):
        """error is the program's error for case; its partial is `partial`
        (by default all the program writes before the message)."""
        expected_message = case.err.decode("latin-1")
        self.assertEqual(error.message + "\n", expected_message)
        self.assertEqual(str(error), expected_message.split("\n", 1)[0])
        self.assertEqual(error.code, case.expected_code())
        self.assertEqual(error.line, case.expected_line())
        self.assertEqual(error.partial, case.out if partial is None else partial)


class DecodeTest(ResultChecks):
    def test_cases_are_there(self):
        self.assertGreater(len(GOLDEN_CASES), 50)
        self.assertTrue(any(case.fails for case in GOLDEN_CASES))
        for case in GOLDEN_CASES:
            self.assertIn(case.status, (0, 1), case.name)
            if not case.fails:
                self.assertEqual(case.err, b"", case.name)

    def test_corpus(self):
        if not CORPUS_CASES:
            self.skipTest("no shared corpus at %s (VORLANX_CORPUS_DIR)" % CORPUS)
        self.assertGreaterEqual(len(CORPUS_CASES), 2)

    def test_decompress(self):
        for case in CASES:
            with self.subTest(case.name):
                if case.fails:
                    with self.assertRaises(vorlanx.Error) as caught:
                        vorlanx.decompress(case.data)
                    self.assert_error(caught.exception, case)
                else:
                    self.assertEqual(vorlanx.decompress(case.data), case.out)

    def test_decompressor_in_random_pieces(self):
        for case in CASES:
            with self.subTest(case.name):
                rng = random.Random(zlib.crc32(case.name.encode()))
                decompressor = vorlanx.Decompressor()
                received = []
                try:
                    for piece in random_pieces(case.data, rng):
                        # After a 0x1A byte, the end of the file, the rest
                        # is passed over.
                        self.assertEqual(decompressor.needs_input, not decompressor.eof)
                        received.append(decompressor.decompress(piece))
                    self.assertEqual(decompressor.eof, b"\x1a" in case.data)
                    received.append(decompressor.flush())
                except vorlanx.Error as error:
                    self.assertTrue(case.fails, "%s: %s" % (case.name, error.message))
                    self.assertEqual(b"".join(received) + error.partial, case.out)
                    self.assert_error(error, case, partial=error.partial)
                    self.assertFalse(decompressor.eof)
                    self.assertFalse(decompressor.needs_input)
                    # The object stays failed: the same error, its text
                    # handed out already.
                    for again in (lambda: decompressor.decompress(b"more input"), decompressor.flush):
                        with self.assertRaises(vorlanx.Error) as caught:
                            again()
                        self.assert_error(caught.exception, case, partial=b"")
                    continue
                self.assertFalse(case.fails, case.name + " decoded without its error")
                self.assertEqual(b"".join(received), case.out)
                self.assertTrue(decompressor.eof)
                self.assertFalse(decompressor.needs_input)

    def test_whole_records_leave_each_call(self):
        # Each piece's text ends at the end of a line: a header line, an
        # event record or an epoch is handed out whole.
        case = max((case for case in CASES if not case.fails), key=lambda case: len(case.data))
        decompressor = vorlanx.Decompressor()
        for piece in random_pieces(case.data, random.Random(7)):
            text = decompressor.decompress(piece)
            if text:
                self.assertTrue(text.endswith(b"\n"), case.name)

    def test_bytes_like_inputs(self):
        case = next(case for case in GOLDEN_CASES if case.name == "epoch_30_sats_9_types")
        inputs = {
            "bytearray": bytearray(case.data),
            "memoryview": memoryview(case.data),
            "memoryview of every other byte": memoryview(bytes(b for b in case.data for _ in (0, 1)))[::2],
        }
        for name, data in inputs.items():
            with self.subTest(name):
                self.assertEqual(vorlanx.decompress(data), case.out)
                decompressor = vorlanx.Decompressor()
                self.assertEqual(decompressor.decompress(data) + decompressor.flush(), case.out)

    def test_end_of_stream(self):
        case = next(case for case in GOLDEN_CASES if not case.fails and case.out)
        decompressor = vorlanx.Decompressor()
        self.assertEqual(decompressor.decompress(case.data) + decompressor.flush(), case.out)
        self.assertTrue(decompressor.eof)
        self.assertEqual(decompressor.flush(), b"")
        with self.assertRaises(EOFError):
            decompressor.decompress(b"")

    def test_empty_input_is_error_5(self):
        with self.assertRaises(vorlanx.Error) as caught:
            vorlanx.decompress(b"")
        self.assertEqual((caught.exception.code, caught.exception.line, caught.exception.partial), (5, 1, b""))
        self.assertEqual(vorlanx.Decompressor().decompress(b""), b"")

    def test_error_class(self):
        with self.assertRaises(vorlanx.Error) as caught:
            vorlanx.decompress(b"not a compact file\n")
        error = caught.exception
        self.assertIsInstance(error, ValueError)
        self.assertIn("\n", error.message)
        copy = pickle.loads(pickle.dumps(error))
        self.assertEqual((str(copy), copy.code, copy.line, copy.message, copy.partial),
                         (str(error), error.code, error.line, error.message, error.partial))
        made = vorlanx.Error("first line\nsecond line")
        self.assertEqual((str(made), made.code, made.line, made.partial), ("first line", None, None, b""))


class OpenTest(ResultChecks):
    @classmethod
    def setUpClass(cls):
        cls._folder = tempfile.TemporaryDirectory()
        folder = pathlib.Path(cls._folder.name)
        cls.files = []  # (case, kind, path)
        for number, case in enumerate(CASES):
            plain = folder / ("%d.crx" % number)
            plain.write_bytes(case.data)
            packed = folder / ("%d.crx.gz" % number)
            packed.write_bytes(gzip.compress(case.data, compresslevel=1))
            cls.files += [(case, "plain", plain), (case, "gzip", packed)]

    @classmethod
    def tearDownClass(cls):
        cls._folder.cleanup()

    def test_binary_and_text(self):
        for case, kind, path in self.files:
            if case.fails:
                continue
            with self.subTest(case=case.name, kind=kind):
                with vorlanx.open(path, "rb") as f:
                    self.assertEqual(f.read(), case.out)
                with vorlanx.open(str(path), "rt", encoding="latin-1", newline="") as f:
                    self.assertEqual(f.read(), case.out.decode("latin-1"))
                if case.out.isascii():
                    # The defaults: ASCII, universal newlines.
                    with vorlanx.open(os.fsencode(path)) as f:
                        self.assertEqual(f.read(), universal_newlines(case.out.decode("ascii")))

    def test_lines_and_pieces(self):
        for case, kind, path in self.files:
            if case.fails:
                continue
            with self.subTest(case=case.name, kind=kind):
                with vorlanx.open(path, "rb") as f:
                    lines = list(f)
                expected = binary_lines(case.out)
                first_difference = next((n for n, (got, want) in enumerate(zip(lines, expected)) if got != want),
                                        min(len(lines), len(expected)))
                self.assertEqual((len(lines), first_difference), (len(expected), len(expected)))
                with vorlanx.open(path, "rt", encoding="latin-1", newline="") as f:
                    self.assertEqual("".join(f), case.out.decode("latin-1"))
                with open(path, "rb") as raw:
                    with vorlanx.open(raw, "rb") as f:
                        first = f.read(777)
                        peeked = f.peek(10)
                        rest = [f.read1(100), f.readline(5), f.read1(), f.read()]
                        self.assertEqual(f.read(), b"")
                    self.assertFalse(raw.closed)  # a file object passed in is the caller's to close
                self.assertEqual(first + b"".join(rest), case.out)
                self.assertTrue(case.out[len(first):].startswith(peeked))
                self.assertEqual(len(peeked) > 0, len(case.out) > len(first))
                buffer = bytearray(len(case.out) + 10)
                with vorlanx.open(ShortReads(path.read_bytes(), 1), "rb") as f:
                    size = f.readinto(buffer)
                    self.assertEqual(bytes(buffer[:size]), case.out)

    def test_errors(self):
        for case, kind, path in self.files:
            if not case.fails:
                continue
            with self.subTest(case=case.name, kind=kind):
                received = []
                with self.assertRaises(vorlanx.Error) as caught:
                    with vorlanx.open(ShortReads(path.read_bytes(), 2), "rb") as f:
                        while True:
                            piece = f.read(1000)
                            if not piece:
                                break
                            received.append(piece)
                self.assert_error(caught.exception, case, partial=caught.exception.partial)
                self.assertEqual(b"".join(received) + caught.exception.partial, case.out)
                with vorlanx.open(path, "rt", encoding="latin-1") as f:
                    with self.assertRaises(vorlanx.Error) as caught:
                        f.read()
                self.assertEqual(caught.exception.code, case.expected_code())

    def test_compressed_with_lzw_is_refused(self):
        data = b"\x1f\x9d\x90" + b"\x00" * 20
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "file.24d.Z"
            path.write_bytes(data)
            stream = io.BytesIO(data)
            for file in (path, stream):
                with self.subTest(type(file).__name__):
                    with self.assertRaises(vorlanx.Error) as caught:
                        vorlanx.open(file)
                    error = caught.exception
                    self.assertEqual((error.code, error.line, error.partial), (None, None, b""))
                    self.assertIn("gzip -dc", error.message)
                    self.assertIn(".Z", str(error))
            self.assertFalse(stream.closed)  # a file object passed in is the caller's to close

    def test_wrong_arguments(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "demo.24d"
            path.write_bytes((SOURCE / "examples" / "demo0010.24d").read_bytes())
            closed = open(path, "rb")
            closed.close()
            text_file = open(path, "r", encoding="ascii")
            self.addCleanup(text_file.close)
            calls = [
                ("decompress(str)", lambda: vorlanx.decompress("text"), TypeError),
                ("decompress(None)", lambda: vorlanx.decompress(None), TypeError),
                ("decompress(int)", lambda: vorlanx.decompress(5), TypeError),
                ("decompress(list)", lambda: vorlanx.decompress([49, 46]), TypeError),
                ("decompress()", lambda: vorlanx.decompress(), TypeError),
                ("Decompressor().decompress(str)", lambda: vorlanx.Decompressor().decompress("text"), TypeError),
                ("Decompressor().decompress(None)", lambda: vorlanx.Decompressor().decompress(None), TypeError),
                ("Decompressor().decompress(int)", lambda: vorlanx.Decompressor().decompress(5), TypeError),
                ("Decompressor(arg)", lambda: vorlanx.Decompressor(1), TypeError),
                ("Decompressor(keyword)", lambda: vorlanx.Decompressor(level=1), TypeError),
                ("open(None)", lambda: vorlanx.open(None), TypeError),
                ("open(int)", lambda: vorlanx.open(3), TypeError),
                ("open(text file)", lambda: vorlanx.open(text_file), TypeError),
                ("open(closed file)", lambda: vorlanx.open(closed, "rb"), ValueError),
                ("open(folder)", lambda: vorlanx.open(folder), IsADirectoryError),
                ("open(missing)", lambda: vorlanx.open(path.with_name("missing")), FileNotFoundError),
                ("open(mode w)", lambda: vorlanx.open(path, "w"), ValueError),
                ("open(mode rb+)", lambda: vorlanx.open(path, "rb+"), ValueError),
                ("open(rb, encoding)", lambda: vorlanx.open(path, "rb", encoding="ascii"), ValueError),
                ("open(rb, newline)", lambda: vorlanx.open(path, "rb", newline=""), ValueError),
                ("open(encoding unknown)", lambda: vorlanx.open(path, encoding="no-such-encoding"), LookupError),
            ]
            for name, call, expected in calls:
                with self.subTest(name):
                    with self.assertRaises(expected):
                        call()
            with vorlanx.open(path, "rb") as f:
                pass
            for name, call in (("read", f.read), ("readline", f.readline), ("read1", f.read1),
                               ("peek", f.peek)):
                with self.subTest("closed file object: " + name):
                    with self.assertRaises(ValueError):
                        call()


class ThreadTest(unittest.TestCase):
    def test_threads_decode_at_once(self):
        cases = [case for case in CASES if not case.fails]
        failures = []
        start = threading.Barrier(4)

        def work(seed):
            start.wait()
            rng = random.Random(seed)
            for case in rng.sample(cases, len(cases)):
                if vorlanx.decompress(case.data) != case.out:
                    failures.append(("decompress", case.name))
                decompressor = vorlanx.Decompressor()
                text = b"".join(decompressor.decompress(piece) for piece in random_pieces(case.data, rng))
                if text + decompressor.flush() != case.out:
                    failures.append(("Decompressor", case.name))

        threads = [threading.Thread(target=work, args=(seed,)) for seed in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])

    def test_threads_sharing_a_decompressor_take_turns(self):
        # While one thread decodes a whole file in one call, others call the
        # same object: they wait for it, and find nothing left to hand out.
        case = max((case for case in CASES if not case.fails), key=lambda case: len(case.data))
        for _ in range(5):
            decompressor = vorlanx.Decompressor()
            stop = threading.Event()
            others = []

            def other():
                try:
                    while not stop.is_set():
                        others.append(decompressor.decompress(b""))
                except Exception as error:  # reported by the test's thread
                    others.append(error)

            threads = [threading.Thread(target=other) for _ in range(3)]
            for thread in threads:
                thread.start()
            try:
                text = decompressor.decompress(case.data)
            finally:
                stop.set()
                for thread in threads:
                    thread.join()
            self.assertEqual(text + decompressor.flush(), case.out)
            self.assertEqual([other for other in others if other != b""], [])


class PackageTest(unittest.TestCase):
    def test_version(self):
        header = (SOURCE / "include" / "vorlanx.h").read_text(encoding="ascii")
        version = re.search(r'#define VORLANX_VERSION_STRING "([^"]+)"', header).group(1)
        self.assertEqual(vorlanx.__version__, version)
        self.assertEqual(importlib.metadata.version("vorlanx"), version)

    @unittest.skipIf(os.name != "posix", "the stable ABI's file name is a POSIX one")
    def test_extension_is_built_for_the_stable_abi(self):
        self.assertTrue(vorlanx._vorlanx.__file__.endswith(".abi3.so"), vorlanx._vorlanx.__file__)

    def test_stub_declares_the_public_names(self):
        stub = pathlib.Path(vorlanx.__file__).with_name("__init__.pyi")
        self.assertTrue(stub.with_name("py.typed").exists())
        tree = ast.parse(stub.read_text(encoding="utf-8"))
        names = {node.name for node in tree.body
                 if isinstance(node, (ast.ClassDef, ast.FunctionDef)) and not node.name.startswith("_")}
        self.assertEqual(names, set(vorlanx.__all__))
        for name in vorlanx.__all__:
            self.assertTrue(getattr(vorlanx, name).__doc__, name)


if __name__ == "__main__":
    unittest.main()
