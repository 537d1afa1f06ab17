# Cross build for Linux on aarch64 with Debian's cross toolchain
# (apt-get install g++-aarch64-linux-gnu). The target's libraries and headers
# are looked up under /usr/aarch64-linux-gnu only, never among the host's;
# programs the build runs (bash, timeout) are the host's.
#
# The tests run the target's programs under qemu-user (apt-get install
# qemu-user): the aarch64 preset sets CMAKE_CROSSCOMPILING_EMULATOR to
# "qemu-aarch64;-L;/usr/aarch64-linux-gnu", where the emulator finds the target's
# dynamic loader and C++ library. GoogleTest is built for the target from
# Debian's googletest sources (apt-get install googletest).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
