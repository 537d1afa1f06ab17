# Cross build for Windows on x86-64 with Debian's mingw-w64 toolchain
# (apt-get install g++-mingw-w64-x86-64-posix), the POSIX threads flavour
# that GoogleTest needs. The programs are linked statically, so that each
# .exe runs alone, without the toolchain's DLLs beside it. The target's
# libraries and headers are looked up under /usr/x86_64-w64-mingw32 only;
# programs the build runs (bash, wine) are the host's.
#
# The tests run the .exe files under wine (apt-get install wine wine64): the
# windows preset sets CMAKE_CROSSCOMPILING_EMULATOR to cmake/wine_run.sh,
# which keeps wine quiet and gives it a prefix of its own in the build
# folder. GoogleTest is built for the target from Debian's googletest
# sources (apt-get install googletest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
