# text_docs.cmake - the README and the manual page as plain text with CR LF
# line ends, for the Windows package, which has no manual page reader.
#
#   cmake -DGROFF=<groff> -DPAGE=<manual page> -DREADME=<README.md>
#         -DOUT=<folder> -P text_docs.cmake
#
# Writes OUT/README.txt and OUT/vorlanx.txt. The page is formatted by groff
# as plain ASCII text, without the overstrikes or escape sequences a terminal
# would show as bold and underline; any warning groff gives fails the step.
cmake_minimum_required(VERSION 3.25)

foreach(var GROFF PAGE README OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "text_docs.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou -wall "${PAGE}"
                OUTPUT_VARIABLE manual ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not format ${PAGE} (status ${status}):\n${warnings}")
endif()
file(READ "${README}" readme)

foreach(pair "readme;README.txt" "manual;vorlanx.txt")
  list(GET pair 0 var)
  list(GET pair 1 name)
  string(REPLACE "\r\n" "\n" text "${${var}}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUT}/${name}" "${text}")
endforeach()
