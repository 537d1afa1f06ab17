#!/usr/bin/env bash
# manpage_check.sh - the manual page must format without a single warning.
#
# usage: manpage_check.sh PAGE
# groff checks it with all warnings on; mandoc, where installed, lints it too.
# Exit status 77 (skipped) when groff is not installed.
set -u
page=$1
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
echo "PASS: $page formats without warnings"
