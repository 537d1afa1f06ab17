# make_long.cmake - writes the two golden cases whose line numbers pass 16
# bits (65535). Their inputs are mostly empty header lines, which the header
# copy writes as empty lines, so the expected output follows from the counts.
#
#   err08_long_header: a header of 70000 empty lines after the version line,
#     whose last line (a comment) has no newline: error 8 at line 70004.
#   err06_line_beyond_16_bits: 65536 empty header lines, then a header with
#     no observation types, then an epoch of 31 satellites at line 65542
#     (65542 - 65536 = 6 if the count were 16 bits wide).

function(make_long_cases dir)
  file(MAKE_DIRECTORY ${dir})
  set(crx1 "1.0                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\n")
  set(crx2 "cmpgen 1.0                              22-Dec-26 14:00     CRINEX PROG / DATE\n")
  set(version "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n")
  set(types "     0                                                      # / TYPES OF OBSERV\n")
  set(end_text "                                                            END OF HEADER")
  set(comment "last line of the input, without its newline                COMMENT")

  # Line 1 and 2 are the compact lines, line 3 the version line, lines 4 to
  # 70003 the empty lines, line 70004 the comment.
  string(REPEAT "\n" 70000 empty_lines)
  file(WRITE ${dir}/err08_long_header.in "${crx1}${crx2}${version}${empty_lines}${comment}")
  file(WRITE ${dir}/err08_long_header.out "${version}${empty_lines}")
  file(WRITE ${dir}/err08_long_header.err
       "ERROR : The file seems to be trancated in the middle.\n"
       "        The conversion is interrupted after reading the line 70004 :\n"
       "      start>${comment}<end\n")
  file(WRITE ${dir}/err08_long_header.exit "1\n")

  # Lines 4 to 65539 empty, 65540 the types, 65541 the end of the header,
  # 65542 the epoch line.
  string(REPEAT "\n" 65536 empty_lines)
  set(sats "")
  foreach(prn RANGE 1 31)
    string(LENGTH "${prn}" width)
    if(width EQUAL 1)
      set(prn "0${prn}")
    endif()
    string(APPEND sats "G${prn}")
  endforeach()
  set(epoch "&24  1  1  0  0  0.0000000  0 31${sats}")
  file(WRITE ${dir}/err06_line_beyond_16_bits.in
       "${crx1}${crx2}${version}${empty_lines}${types}${end_text}   \n${epoch}\n\n")
  file(WRITE ${dir}/err06_line_beyond_16_bits.out
       "${version}${empty_lines}${types}${end_text}\n")
  file(WRITE ${dir}/err06_line_beyond_16_bits.err
       "ERROR at line 65542 : exceed maximum number of satellites(30)\n"
       "      start> 31${sats}<end\n")
  file(WRITE ${dir}/err06_line_beyond_16_bits.exit "1\n")
endfunction()
