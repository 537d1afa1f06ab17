"""Decoding in several threads at once: four copies of a compact file in four
threads against one in one, through vorlanx.decompress() and through
vorlanx.open(...).read() on copies on disk. The decoder runs without the
GIL, so the four take little longer than the one.

usage: python bench_threads.py FILE.YYd FILE.YYo [RUNS]
FILE.YYo, the expected RINEX text, checks each result's length. The best
of RUNS runs (default 3) is shown. A large file is made by bench_gen
(cmake --build BUILD --target bench_gen; bench_gen --size-mb 100 big.24o
big.24d).
"""

import os
import shutil
import sys
import tempfile
import threading
import time

import vorlanx


def timed(threads, work, results):
    started = time.perf_counter()
    workers = [threading.Thread(target=work, args=(i, results)) for i in range(threads)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    return time.perf_counter() - started


def main():
    compact_path, rinex_path = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    with open(compact_path, "rb") as f:
        data = f.read()
    expected = os.path.getsize(rinex_path)
    copies = [bytes(bytearray(data)) for _ in range(4)]
    folder = tempfile.mkdtemp()
    try:
        paths = []
        for i in range(4):
            paths.append(os.path.join(folder, "copy%d" % i))
            shutil.copyfile(compact_path, paths[-1])

        def decompress(i, results):
            results[i] = len(vorlanx.decompress(copies[i]))

        def read(i, results):
            with vorlanx.open(paths[i], "rb") as f:
                results[i] = len(f.read())

        print("%s: %.1f MB compact, %.1f MB RINEX; vorlanx %s" % (
            compact_path, len(data) / 1e6, expected / 1e6, vorlanx.__version__))
        for name, work in (("decompress()", decompress), ("open().read()", read)):
            for threads in (1, 4):
                best = None
                for _ in range(runs):
                    results = [None] * threads
                    seconds = timed(threads, work, results)
                    if results != [expected] * threads:
                        sys.exit("%s gave %r bytes, not %d" % (name, results, expected))
                    best = seconds if best is None else min(best, seconds)
                print("%-14s %d thread%s: %.3f s, %4.0f MB/s of compact input, %5.0f MB/s of RINEX" % (
                    name, threads, "s" if threads > 1 else " ", best, threads * len(data) / 1e6 / best,
                    threads * expected / 1e6 / best))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
