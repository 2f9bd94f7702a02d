#!/bin/sh
# Repeats, at the end of a test run, what each failed test printed: a run's log is often read from its
# tail, and ctest prints a failure's output only where the test ended, long before the summary. The
# sanitizers' lists of the suppressions they used are left out.
# Usage: show-failures.sh BUILD_FOLDER. Always exits 1, for it runs only once a run has failed.
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "no test log in $1" >&2; exit 1; }
echo
echo "=== What the failed tests printed ==="
awk '
    / Testing: / { block = ""; keep = 0 }
    /^Suppressions used:$/ { skipping = 1; next }
    skipping { if ($0 ~ /^-+$/) skipping = 0; next }
    /^-+$/ && length($0) == 53 { next }
    { block = block $0 "\n" }
    /^Test (Failed|Timeout|Not Run|Exception)/ { keep = 1 }
    /" end time: / { if (keep) printf "%s", block; block = ""; keep = 0 }
' "$log"
exit 1
