# shellcheck shell=bash
# fixture.sh - a small compact file and the RINEX text it converts to.
#
# Sourced by the command-line scripts. The compact file has one observation
# type and two epochs: the first starts an arc of order 3 for G01 and G02, the
# second moves the time by 30 s and sends first differences (1.234 for G01,
# -1.000 for G02). The header labels are padded to 80 columns as in real
# files; the RINEX header has them without trailing blanks.

# The system the program was built for, from CMake (VORLANX_TARGET_SYSTEM;
# Linux when unset). A Windows build writes every newline as CR LF.
TARGET_SYSTEM=${VORLANX_TARGET_SYSTEM:-Linux}
on_windows() { [[ $TARGET_SYSTEM == Windows ]]; }

# as_written FILE: FILE, written with LF, gets the program's line ends.
as_written() {
    if on_windows; then sed -i -z 's/\n/\r\n/g' "$1"; fi
}

write_compact() {  # $1: path of the file to write
    {
        printf '%-60s%s\n' '1.0                 COMPACT RINEX FORMAT' 'CRINEX VERS   / TYPE'
        printf '%-60s%s\n' 'handmade            cli fixture' 'CRINEX PROG / DATE  '
        printf '%-60s%s\n' '     2.10           OBSERVATION DATA    G (GPS)' 'RINEX VERSION / TYPE'
        printf '%-60s%s\n' '     1    C1' '# / TYPES OF OBSERV '
        printf '%-60s%s\n' '' 'END OF HEADER       '
        # epoch 1: new arcs, no clock offset, two satellites
        printf '%s\n' '&98  1  1  0  0  0.0000000  0  2G01G02' '' '3&23619095450' '3&20000000000'
        # epoch 2: column 17 of the epoch line becomes "3" (seconds 30)
        printf '%s\n' '                3' '' '1234' '-1000'
    } >"$1"
}

write_rinex() {  # $1: path of the file to write
    {
        printf '%-60s%s\n' '     2.10           OBSERVATION DATA    G (GPS)' 'RINEX VERSION / TYPE'
        printf '%-60s%s\n' '     1    C1' '# / TYPES OF OBSERV'
        printf '%-60s%s\n' '' 'END OF HEADER'
        printf '%s\n' ' 98  1  1  0  0  0.0000000  0  2G01G02' '  23619095.450' '  20000000.000'
        printf '%s\n' ' 98  1  1  0  0 30.0000000  0  2G01G02' '  23619096.684' '  19999999.000'
    } >"$1"
}

# What stands in an output file before a test replaces it: longer than the
# RINEX text, so that a file that is not emptied shows.
write_old_output() {  # $1: path of the file to write
    local i
    for ((i = 0; i < 40; ++i)); do printf 'old content of the output file, line %d\n' "$i"; done >"$1"
}

# The question asked before an existing output file is replaced.
question_text() {  # $1: output file name
    printf 'The file %s already exists. Overwrite?(n)' "$1"
}
