# corpus_pairs.cmake - converts every compact file *.YYd of a corpus folder
# of pairs and compares the result with its RINEX file *.YYo byte for byte:
# the same standard output, nothing on standard error, exit status 0.
#
#   cmake -DVORLANX=<program> -DPAIRS=<folder> -DWORK=<dir> [-DLINE_END=CRLF]
#         -P corpus_pairs.cmake
#
# With LINE_END CRLF (a Windows build) the RINEX files are compared with CR LF
# line ends (line_ends.cmake).
# Prints "SKIPPED: ..." (which the test takes as a skip) when the folder is
# absent or holds no pair. The corpus files are read in place, never copied.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/line_ends.cmake)

foreach(var VORLANX PAIRS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "corpus_pairs.cmake: ${var} is not set")
  endif()
endforeach()

if(NOT IS_DIRECTORY "${PAIRS}")
  message("SKIPPED: no corpus folder ${PAIRS}")
  return()
endif()

file(GLOB compact_files "${PAIRS}/*.[0-9][0-9]d")
list(SORT compact_files)
if(NOT compact_files)
  message("SKIPPED: no compact file in ${PAIRS}")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(empty "${WORK}/empty")
file(WRITE "${empty}" "")

set(failures 0)
set(checked 0)
foreach(compact IN LISTS compact_files)
  get_filename_component(name "${compact}" NAME)
  string(REGEX REPLACE "d$" "o" expected "${compact}")
  if(NOT EXISTS "${expected}")
    message("${name}: no expected file ${expected}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  expected_as_written(expected "${expected}" "${WORK}/${name}.expected")
  set(actual_out "${WORK}/${name}.stdout")
  set(actual_err "${WORK}/${name}.stderr")
  execute_process(COMMAND "${VORLANX}"
                  INPUT_FILE "${compact}"
                  OUTPUT_FILE "${actual_out}"
                  ERROR_FILE "${actual_err}"
                  RESULT_VARIABLE status)
  set(ok TRUE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${expected}" "${actual_out}"
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    message("---- ${name}: standard output differs from ${expected}:")
    execute_process(COMMAND diff -u --text "${expected}" "${actual_out}"
                    COMMAND head -n 60)
    set(ok FALSE)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${empty}" "${actual_err}"
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    file(READ "${actual_err}" err_text)
    message("---- ${name}: unexpected standard error:\n${err_text}")
    set(ok FALSE)
  endif()
  if(NOT "${status}" STREQUAL "0")
    message("---- ${name}: exit status ${status}, expected 0")
    set(ok FALSE)
  endif()
  if(ok)
    message("${name}: ok")
  else()
    math(EXPR failures "${failures} + 1")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} corpus pair(s) failed")
endif()
message("${checked} corpus pair(s) converted exactly")
