# line_ends.cmake - the expected text of a golden run as the program writes
# it. The expectations are kept with LF line ends; a program built for
# Windows writes every newline as CR LF, and the runners convert the
# expected files to that when LINE_END is CRLF (set by CMake for a Windows
# build), never the program's output.
#
# expected_as_written(VAR FILE COPY) sets VAR to FILE, or with LINE_END CRLF
# writes FILE with each LF as CR LF to COPY and sets VAR to COPY. A FILE that
# does not exist stays as it is (it stands for empty output).

function(expected_as_written var file copy)
  if(NOT LINE_END STREQUAL "CRLF" OR NOT EXISTS "${file}")
    set(${var} "${file}" PARENT_SCOPE)
    return()
  endif()
  file(READ "${file}" text)
  # A string cannot hold a NUL byte: the copy must have lost nothing but
  # gained one CR per LF.
  string(REGEX MATCHALL "\n" newlines "${text}")
  list(LENGTH newlines newline_count)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${copy}" "${text}")
  file(SIZE "${file}" size)
  file(SIZE "${copy}" copy_size)
  math(EXPR want "${size} + ${newline_count}")
  if(NOT copy_size EQUAL want)
    message(FATAL_ERROR "line_ends.cmake: ${file} holds bytes that cannot be converted (a NUL?)")
  endif()
  set(${var} "${copy}" PARENT_SCOPE)
endfunction()
