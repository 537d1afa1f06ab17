# hide_test_packages.cmake - a fresh machine's view of the test packages, for
# .ci/run: find_package finds neither the installed GoogleTest nor Google
# Benchmark, so that a build takes GoogleTest from its sources and leaves
# bench_decode out, as it does where libgtest-dev and libbenchmark-dev are
# not installed.
#
# It is given to a preset's configure through the environment variable
# CMAKE_TOOLCHAIN_FILE, which CMake reads when no toolchain file is named,
# so that the README's command runs exactly as written. It names no compiler
# and no system: the build stays a native one.
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
set(CMAKE_DISABLE_FIND_PACKAGE_benchmark ON)
