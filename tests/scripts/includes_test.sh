#!/usr/bin/env bash
# scripts/check-includes.sh on small trees: it passes the layout it is given
# and fails, naming the files, on a new includer, a stale entry and a cycle.
#   includes_test.sh ROOT
set -euo pipefail
check="$1/scripts/check-includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/object" "$work/src/motion"
echo '#pragma once' >"$work/src/object/Vantor.h"
echo '#include "motion/Walk.h"' >"$work/src/motion/Walk.cpp"
echo '#pragma once' >"$work/src/motion/Walk.h"
echo '#include "object/Vantor.h"' >"$work/src/motion/Seek.cpp"
echo 'src/motion/Seek.cpp' >"$work/known.txt"

fail=0
expect() {  # expect RC PATTERN: the check's exit code and a line of its output
    local rc=0 out
    out=$(bash "$check" "$work" "$work/known.txt" 2>&1) || rc=$?
    if [ "$rc" -ne "$1" ] || ! grep -q -- "$2" <<<"$out"; then
        echo "expected rc $1 and '$2', got rc $rc:"
        echo "$out"
        fail=1
    fi
}

expect 0 'no include cycle'
echo '#include "object/Vantor.h"' >>"$work/src/motion/Walk.cpp"
expect 1 'new files include the whole object'
expect 1 'src/motion/Walk.cpp'
echo 'src/motion/Walk.cpp' >>"$work/known.txt"
expect 0 'no include cycle'
echo '#include "../object/Vantor.h"' >"$work/src/motion/Seek.cpp"
expect 0 'no include cycle'  # a relative path names the same file
echo '// no longer' >"$work/src/motion/Seek.cpp"
expect 1 'no longer include the whole object'
echo 'src/motion/Walk.cpp' >"$work/known.txt"
echo '#include "motion/Walk.h"' >>"$work/src/object/Vantor.h"
echo '#include "object/Vantor.h"' >>"$work/src/motion/Walk.h"
expect 1 'include cycle'
expect 1 'src/motion/Walk.h'
exit $fail
