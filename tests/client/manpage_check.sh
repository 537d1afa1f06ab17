#!/usr/bin/env bash
# manpage_check.sh - the manual page must format without a single warning.
#
# usage: manpage_check.sh PAGE [MESSAGES...]
# groff checks it with all warnings on; mandoc, where installed, lints it too.
# With MESSAGES (the source files that hold the message texts: the
# library's and the program's),
# the first line of every error message must also stand in the page, so that
# the DIAGNOSTICS section follows the program when a message is changed.
# Exit status 77 (skipped) when groff is not installed.
set -u
page=$1
shift
messages=("$@")
[ -f "$page" ] || { echo "FAIL: no manual page at $page"; exit 1; }
command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }

status=0
report=$(groff -ww -man -z "$page" 2>&1) || status=1
if [ -n "$report" ] || [ "$status" -ne 0 ]; then
    echo "FAIL: groff -ww -man -z $page"
    echo "$report"
    exit 1
fi
if command -v mandoc >/dev/null; then
    if ! report=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$report" ]; then
        echo "FAIL: mandoc -T lint -W warning $page"
        echo "$report"
        exit 1
    fi
fi
if [ ${#messages[@]} -gt 0 ]; then
    # The page as plain text, one line per paragraph, blanks collapsed.
    text=$(groff -man -Tascii -rLL=2000n -rHY=0 -P-cbou "$page" 2>/dev/null | tr -s ' ')
    missing=0
    # The literal pieces that open an error message: "ERROR : ..." and the
    # " : ..." that follows "ERROR at line N", up to a number or the line end.
    while IFS= read -r piece; do
        piece=$(printf '%s' "$piece" | sed 's/\\n$//; s/ *$//; s/^ *This/This/' | tr -s ' ')
        [ -n "$piece" ] || continue
        if ! grep -qF -- "$piece" <<<"$text"; then
            echo "FAIL: the page lacks the message text \"$piece\""
            missing=$((missing + 1))
        fi
    done < <(grep -ohE '"(ERROR : | : |        This software)[^"]*"' "${messages[@]}" | sed 's/^"//; s/"$//')
    [ "$missing" -eq 0 ] || exit 1
fi
echo "PASS: $page formats without warnings${messages[*]:+ and holds every message of ${messages[*]}}"
