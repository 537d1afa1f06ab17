# googletest.cmake - GoogleTest for the tests: the installed package where
# CMake finds one, otherwise compiled from its sources with the project.
#
# Debian ships GoogleTest in two ways: libgtest-dev, the compiled library
# with its CMake package, and googletest, the sources in /usr/src/googletest.
# A native build takes the package when find_package(GTest) finds it and the
# sources otherwise, so that a machine with CMake, the compilers and the
# googletest package builds and runs every test. A cross build always
# compiles the sources with the target's compiler: the build machine's
# installed library cannot link into a program of another machine.
#
# Compiled here, GoogleTest gets the project's global options, the
# sanitizers of VORLANX_SANITIZE among them, so that a sanitizer build checks
# the test framework's code as well; the project's warnings (and their
# -Werror) belong to the project's own targets only (VORLANX_WARNINGS), never
# to GoogleTest's. It is built only as far as the tests need it and never
# installed.

set(VORLANX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources (Debian's googletest package), compiled with the tests when no installed GoogleTest is found and always in a cross build")

# vorlanx_find_gtest() sets GTest_FOUND and, when it is true, provides
# GTest::gtest and GTest::gtest_main, printing where they come from. When it
# is false, vorlanx_gtest_missing says what was looked for and
# vorlanx_gtest_install what to install, for the caller's message.
macro(vorlanx_find_gtest)
  set(vorlanx_gtest_missing "")
  set(vorlanx_gtest_install "")
  if(TARGET GTest::gtest_main)
    set(GTest_FOUND TRUE)
  else()
    set(GTest_FOUND FALSE)
    if(NOT CMAKE_CROSSCOMPILING)
      find_package(GTest QUIET)
      if(GTest_FOUND)
        message(STATUS "GoogleTest: the installed package")
      endif()
    endif()
    if(NOT GTest_FOUND AND EXISTS ${VORLANX_GTEST_SOURCE_DIR}/CMakeLists.txt)
      set(BUILD_GMOCK OFF CACHE BOOL "Build GoogleMock with GoogleTest (the tests use GoogleTest alone)")
      set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the program (never: it is compiled for the tests)")
      add_subdirectory(${VORLANX_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
      if(NOT TARGET GTest::gtest_main)
        message(FATAL_ERROR "${VORLANX_GTEST_SOURCE_DIR} defines no GTest::gtest_main: it is not "
                            "the top folder of GoogleTest's sources (Debian's is /usr/src/googletest).")
      endif()
      # g++ 12 sees an overlap that cannot happen in a string concatenation of
      # gtest.cc (-Wrestrict at -O3); GoogleTest's own code is not ours to fix.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(gtest PRIVATE -Wno-restrict)
      endif()
      message(STATUS "GoogleTest: compiled from the sources in ${VORLANX_GTEST_SOURCE_DIR}")
      set(GTest_FOUND TRUE)
    endif()
    if(NOT GTest_FOUND)
      if(CMAKE_CROSSCOMPILING)
        set(vorlanx_gtest_missing "no sources in ${VORLANX_GTEST_SOURCE_DIR} to compile for the target")
        set(vorlanx_gtest_install "its sources (apt-get install googletest), or set VORLANX_GTEST_SOURCE_DIR")
      else()
        set(vorlanx_gtest_missing "no installed package, no sources in ${VORLANX_GTEST_SOURCE_DIR}")
        set(vorlanx_gtest_install "its sources (apt-get install googletest) or the library (apt-get install libgtest-dev)")
      endif()
    endif()
  endif()
endmacro()
