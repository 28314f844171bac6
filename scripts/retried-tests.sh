#!/usr/bin/env bash
# Lists the tests of a ctest run with --repeat until-pass:N that failed at first and passed on a later run, read from
# ctest's console output (one result line per run of a test: "Test #<n>: <name> .... Passed", "... ***Failed",
# "... ***Timeout", "... ***Exception" or "... Not Run"). A test that never passed is ctest's own failure list's.
#   scripts/retried-tests.sh CTEST_OUTPUT
set -euo pipefail

retried=$(awk '
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    n = split(substr($0, RSTART, RLENGTH), parts, " ")
    name = parts[n]
    if($0 ~ /\*\*\*|Not Run/)
      failed[name] = 1
    else if($0 ~ / Passed/)
      passed[name] = 1
  }
  END {
    for(name in failed)
      if(name in passed)
        print name
  }
' "$1" | LC_ALL=C sort)

if [ -z "$retried" ]; then
    echo "retried tests: none; every test passed on its first run"
else
    echo "retried tests: $(wc -l <<<"$retried") failed once and passed on the second run; each is a fault to find, not"
    echo "noise (a test decides the same way in every run):"
    sed 's/^/  /' <<<"$retried"
fi
