#!/usr/bin/env bash
# The package check (scripts/check-packages.sh) on the build's own record of
# the packages its configure requires: it passes on scripts/common.sh as it is,
# and fails, naming the package, on a copy of it with any one of them taken out
# of VANTOR_PACKAGES, and on a record that names a package no list has.
# usage: packages_test.sh SOURCE_DIR BUILD_DIR
set -u
src="$1"
record="$2/vantor-packages.txt"
check="$src/scripts/check-packages.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
listed() {
    bash -c 'source "$1" && printf "%s\n" "${VANTOR_PACKAGES[@]}"' packages_test "$1"
}

# check_fails NAME RECORD COMMON: the check must fail and name the package.
check_fails() {
    local name="$1" rec="$2" common="$3" rc
    bash "$check" "$rec" "$common" >"$work/out" 2>&1
    rc=$?
    [ "$rc" -eq 1 ] || fail "without $name the check exited $rc: $(cat "$work/out")"
    grep -qw -- "$name" "$work/out" || fail "the check's message does not name $name: $(cat "$work/out")"
}

[ -s "$record" ] || { echo "FAIL: no record of the configure's packages at $record"; exit 1; }
# The part a fresh machine's demo command once stopped at.
grep -qx libopenscenegraph-dev "$record" || fail "the configure's record does not name libopenscenegraph-dev"

bash "$check" "$record" "$src/scripts/common.sh" || fail "the check fails on scripts/common.sh as it is"

# Each required package taken out of a copy of the list, as an edit would.
cp "$src/scripts/common.sh" "$work/common.sh"
while IFS= read -r p; do
    [ -n "$p" ] || continue
    PKG="$p" perl -0pe 's/(VANTOR_PACKAGES=\([^)]*?)(?<![\w.+-])\Q$ENV{PKG}\E(?![\w.+-])/$1/s' \
        "$src/scripts/common.sh" >"$work/common.sh"
    if listed "$work/common.sh" | grep -qxF -- "$p"; then
        fail "could not take $p out of the copy of the list"
        continue
    fi
    check_fails "$p" "$record" "$work/common.sh"
done <"$record"

# A package a new vantor_optional call names, not yet in the list.
{ cat "$record"; echo libvtk9-dev; } >"$work/record.txt"
check_fails libvtk9-dev "$work/record.txt" "$src/scripts/common.sh"

# No record (the configure did not run): a failure, not a pass over nothing.
bash "$check" "$work/none.txt" "$src/scripts/common.sh" >/dev/null 2>&1 && fail "the check passes without a record"

[ "$failures" -eq 0 ] || exit 1
echo "packages_test: passed"
