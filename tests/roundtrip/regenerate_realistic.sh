#!/bin/sh
# Rewrites tests/roundtrip/realistic.crx and realistic.rnx from the seeded
# generator and the test-side writer (never from the converter), then checks
# them. usage: tests/roundtrip/regenerate_realistic.sh [build-dir]
set -e
build=${1:-build/release}
VORLANX_REGENERATE_FIXTURE=1 "$build/tests/roundtrip/roundtrip_tests" \
    --gtest_filter=RealisticFixture.CommittedFilesComeFromTheGenerator
"$build/tests/roundtrip/roundtrip_tests" --gtest_filter='RealisticFixture.*'
