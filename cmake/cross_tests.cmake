# cross_tests.cmake - what the tests need to run in a cross build (the
# aarch64, s390x and windows presets): the target's programs started by the
# test scripts through the emulator. GoogleTest, compiled for the target
# there, comes from cmake/googletest.cmake.
#
# A native build is left as it was: the scripts start the programs' own
# files.

# vorlanx_program_to_run(VAR TARGET) sets VAR to the path by which test
# scripts and test programs start the executable TARGET. Natively that is the
# target's file. In a cross build it is a launcher, emulated/TARGET in the
# build folder: a program of the build machine
# (tests/support/emulator_launcher.cpp, compiled with VORLANX_HOST_CXX) that
# replaces itself with CMAKE_CROSSCOMPILING_EMULATOR running the target's
# file with the launcher's arguments. A script that runs the program, links
# to it, puts it on PATH or has xargs start it thus gets the emulated
# program, with the same standard streams, exit status and ending signal.
# With qemu-user the launcher also hands on its argv[0] as the program's
# (-0), as the help text prints the name the program was started by.
function(vorlanx_program_to_run var target)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(launcher ${PROJECT_BINARY_DIR}/emulated/${target})
  set(${var} ${launcher} PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY vorlanx_launchers)
  if(target IN_LIST made)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY vorlanx_launchers ${target})

  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "A cross build runs its tests under an emulator: set "
                        "CMAKE_CROSSCOMPILING_EMULATOR (the aarch64 and s390x presets do), "
                        "or configure with -DVORLANX_TESTS=OFF.")
  endif()
  set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(POP_FRONT emulator emulator_program)
  find_program(emulator_path ${emulator_program} NO_CACHE)
  if(NOT emulator_path)
    message(FATAL_ERROR "The emulator ${emulator_program} is not installed (for qemu-user: "
                        "apt-get install qemu-user).")
  endif()
  find_program(VORLANX_HOST_CXX NAMES c++ g++ clang++
               DOC "C++ compiler of the build machine, for the emulator launchers of a cross build")
  if(NOT VORLANX_HOST_CXX)
    message(FATAL_ERROR "A cross build's tests need a C++ compiler of the build machine for their "
                        "emulator launchers (apt-get install g++), or set VORLANX_HOST_CXX.")
  endif()

  # The emulator's words as C string literals.
  set(words "")
  foreach(word IN LISTS emulator_path emulator)
    string(REPLACE "\\" "\\\\" word "${word}")
    string(REPLACE "\"" "\\\"" word "${word}")
    string(APPEND words "\"${word}\", ")
  endforeach()
  get_filename_component(emulator_name ${emulator_path} NAME)
  if(emulator_name MATCHES "^qemu-")
    set(pass_argv0 true)
  else()
    set(pass_argv0 false)
  endif()
  set(header_dir ${PROJECT_BINARY_DIR}/emulated/${target}.d)
  file(GENERATE OUTPUT ${header_dir}/launcher.h
       CONTENT "// ${target} built for ${CMAKE_SYSTEM_PROCESSOR}, run by the emulator (made by CMake).\n\
const char* const EMULATOR[] = {${words}nullptr};\n\
const bool PASS_ARGV0 = ${pass_argv0};\n\
const char PROGRAM[] = \"$<TARGET_FILE:${target}>\";\n")
  set(source ${PROJECT_SOURCE_DIR}/tests/support/emulator_launcher.cpp)
  add_custom_command(OUTPUT ${launcher}
    COMMAND ${VORLANX_HOST_CXX} -std=c++20 -O2 ${VORLANX_WARNINGS} -I${header_dir} -o ${launcher} ${source}
    DEPENDS ${source} ${header_dir}/launcher.h
    COMMENT "Building the emulator launcher emulated/${target}"
    VERBATIM)
  add_custom_target(emulated_${target} ALL DEPENDS ${launcher})
endfunction()

# vorlanx_skipped_test(NAME REASON...) registers the test NAME as one that is
# skipped here, printing why; for checks that hold on the build machine alone.
function(vorlanx_skipped_test name)
  string(JOIN " " reason ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: ")
endfunction()
