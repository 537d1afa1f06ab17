# Cross build for Linux on s390x with Debian's cross toolchain
# (apt-get install g++-s390x-linux-gnu). The target's libraries and headers
# are looked up under /usr/s390x-linux-gnu only, never among the host's;
# programs the build runs (bash, timeout) are the host's.
#
# The tests run the target's programs under qemu-user (apt-get install
# qemu-user): the s390x preset sets CMAKE_CROSSCOMPILING_EMULATOR to
# "qemu-s390x;-L;/usr/s390x-linux-gnu", where the emulator finds the target's
# dynamic loader and C++ library. GoogleTest is built for the target from
# Debian's googletest sources (apt-get install googletest).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
