# run_case.cmake - runs the converter on one golden case and compares its
# standard output, standard error and exit status with the expected ones,
# byte for byte.
#
#   cmake -DVORLANX=<program> -DINPUT=<stdin bytes> -DOUT=<expected stdout>
#         -DERR=<expected stderr> -DEXIT=<expected exit status> -DWORK=<dir>
#         [-DARGS=<arguments, |-separated>] [-DLINE_END=CRLF] -P run_case.cmake
#
# An expected file that does not exist stands for empty output (stdout,
# stderr) or for exit status 0. The files are handed to the program and
# compared as they are: CR, NUL, 0x1A and a missing final newline survive.
# With LINE_END CRLF (a Windows build) the expected stdout and stderr are
# compared with CR LF line ends (line_ends.cmake).
# On a mismatch the differences are shown with diff -u.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/line_ends.cmake)

foreach(var VORLANX INPUT OUT ERR EXIT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_case.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "run_case.cmake: no input file ${INPUT}")
endif()

string(REPLACE "|" ";" ARGS "${ARGS}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(actual_out "${WORK}/stdout")
set(actual_err "${WORK}/stderr")

execute_process(
  COMMAND "${VORLANX}" ${ARGS}
  INPUT_FILE "${INPUT}"
  OUTPUT_FILE "${actual_out}"
  ERROR_FILE "${actual_err}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE actual_exit)

# An absent expectation is an empty file or status 0.
set(empty "${WORK}/empty")
file(WRITE "${empty}" "")
set(expected_exit 0)
if(EXISTS "${EXIT}")
  file(READ "${EXIT}" expected_exit)
  string(STRIP "${expected_exit}" expected_exit)
endif()

set(failed FALSE)

function(compare_stream what expected actual)
  if(NOT EXISTS "${expected}")
    set(expected "${empty}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${expected}" "${actual}"
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    message("---- ${what} differs (expected ${expected}, got ${actual}):")
    # diff writes straight to this process's output, so raw bytes pass
    # through untouched; a long difference is cut after 200 lines.
    execute_process(COMMAND diff -u --text "${expected}" "${actual}"
                    COMMAND head -n 200)
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

expected_as_written(OUT "${OUT}" "${WORK}/expected_stdout")
expected_as_written(ERR "${ERR}" "${WORK}/expected_stderr")
compare_stream(stdout "${OUT}" "${actual_out}")
compare_stream(stderr "${ERR}" "${actual_err}")

if(NOT "${actual_exit}" STREQUAL "${expected_exit}")
  message("---- exit status: expected ${expected_exit}, got ${actual_exit}")
  set(failed TRUE)
endif()

if(failed)
  message(FATAL_ERROR "golden case ${INPUT} failed")
endif()
