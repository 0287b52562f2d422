#!/usr/bin/env bash
# Every test ctest knows has a time limit of its own, and every GoogleTest case is in the
# quick suite (label unit): a property list ctest misread would leave a hung test to run
# for ctest's default 1500 s, or leave tests out of "ctest -L unit".
#   ctest_limits_test.sh BUILD-DIR
set -euo pipefail
ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
bad = []
units = 0
for t in tests:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    if "TIMEOUT" not in props:
        bad.append(t["name"] + ": no TIMEOUT")
    is_gtest = "SKIP_REGULAR_EXPRESSION" in props  # what gtest_discover_tests sets
    if is_gtest:
        units += 1
        if "unit" not in props.get("LABELS", []):
            bad.append(t["name"] + ": a GoogleTest case without the label unit")
if units < 100:
    bad.append("only %d GoogleTest cases found" % units)
for b in bad:
    print("FAIL:", b)
print("%d tests, %d GoogleTest cases" % (len(tests), units))
sys.exit(1 if bad else 0)
'
