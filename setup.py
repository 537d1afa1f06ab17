"""Builds the vorlanx Python package: the library's sources (lib/) and the
extension over them (python/vorlanx/_vorlanx.c) into one module for the
stable ABI of CPython 3.8 and later (a wheel tagged abi3).

The library's files are compiled as the top-level CMakeLists.txt compiles
them: C++20, and on x86-64 with GCC or Clang the vector reader of the data
lines (lib/observations_simd.cpp) for SSE4.1, with VORLANX_SIMD_SSE41=1 for
the whole library, which picks the reader at run time from what the
processor has. VORLANX_SIMD=OFF in the environment builds the portable
reader alone, as the CMake option does.
"""

import os
import platform
import re
import sys
from concurrent.futures import ThreadPoolExecutor

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))

LIBRARY_SOURCES = [
    "lib/api.cpp",
    "lib/decoder.cpp",
    "lib/epoch.cpp",
    "lib/errors.cpp",
    "lib/header.cpp",
    "lib/line_input.cpp",
    "lib/observations.cpp",
    "lib/output.cpp",
    "lib/text.cpp",
]
SIMD_SOURCE = "lib/observations_simd.cpp"
HEADERS = ["include/vorlanx.h"] + sorted(
    "lib/" + name for name in os.listdir(os.path.join(HERE, "lib")) if name.endswith(".h")
)


def library_version():
    with open(os.path.join(HERE, "include", "vorlanx.h"), encoding="ascii") as header:
        match = re.search(r'^#define VORLANX_VERSION_STRING "([^"]+)"', header.read(), re.MULTILINE)
    if match is None:
        raise RuntimeError("include/vorlanx.h has no VORLANX_VERSION_STRING")
    return match.group(1)


def simd_requested():
    return os.environ.get("VORLANX_SIMD", "ON").strip().upper() not in ("OFF", "0", "NO", "FALSE", "N")


class BuildExt(build_ext):
    """Compiles the library's C++ files with their own options, two at a
    time (or as many as --parallel says), and links them into the
    extension, which the usual build compiles as C."""

    def build_extension(self, ext):
        target = self.get_ext_fullpath(ext.name)
        sources = ext.sources + ext.depends
        if self.force or not os.path.exists(target) or any(
            os.path.getmtime(source) > os.path.getmtime(target) for source in sources
        ):
            ext.extra_objects = list(ext.extra_objects or []) + self.compile_library()
        if self.compiler.compiler_type == "unix" and sys.platform.startswith("linux"):
            # The library is C++ inside and the module is linked by the C
            # compiler's driver: the C++ runtime is named, and linked only if
            # a function of it is called (none is now: the module needs
            # nothing but the C library).
            ext.extra_link_args = list(ext.extra_link_args or []) + ["-Wl,--as-needed", "-lstdc++"]
        super().build_extension(ext)

    def compile_library(self):
        unix = self.compiler.compiler_type == "unix"
        simd = (
            simd_requested()
            and unix
            and platform.machine().lower() in ("x86_64", "amd64")
        )
        if unix:
            flags = ["-std=c++20", "-O3", "-fvisibility=hidden", "-fvisibility-inlines-hidden"]
            if not self.debug:
                flags.append("-g0")  # the debug information would be most of the module
        else:
            flags = ["/std:c++20", "/O2", "/EHsc"]
        macros = [("VORLANX_STATIC_DEFINE", "1")]
        if simd:
            macros.append(("VORLANX_SIMD_SSE41", "1"))
        # The vector reader takes the longest by far: it starts first.
        jobs = [(SIMD_SOURCE, flags + ["-msse4.1"])] if simd else []
        jobs += [(source, flags) for source in LIBRARY_SOURCES]
        include_dirs = ["include", "lib"]
        self.mkpath(self.build_temp)

        def compile_one(job):
            source, options = job
            return self.compiler.compile(
                [source],
                output_dir=self.build_temp,
                macros=macros,
                include_dirs=include_dirs,
                extra_postargs=options,
                debug=self.debug,
            )

        workers = self.parallel if isinstance(self.parallel, int) and self.parallel > 0 else 2
        with ThreadPoolExecutor(max_workers=workers) as pool:
            return [obj for objects in pool.map(compile_one, jobs) for obj in objects]


setup(
    version=library_version(),
    ext_modules=[
        Extension(
            "vorlanx._vorlanx",
            sources=["python/vorlanx/_vorlanx.c"],
            depends=LIBRARY_SOURCES + [SIMD_SOURCE] + HEADERS + ["setup.py"],
            include_dirs=["include"],
            define_macros=[("VORLANX_STATIC_DEFINE", "1")],
            py_limited_api=True,
        )
    ],
    cmdclass={"build_ext": BuildExt},
    options={"bdist_wheel": {"py_limited_api": "cp38"}},
)
