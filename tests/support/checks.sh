# checks.sh - what the shell checks of the tests share, sourced by them:
# skip (exit 77, which ctest counts as a skipped test, with the reason) and
# fail (a failed check, reported and counted in `failures`; the script goes
# on and exits 1 at its end when any failed).
skip() {
    echo "SKIPPED: $*"
    exit 77
}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
