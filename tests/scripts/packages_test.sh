#!/usr/bin/env bash
# The package check (scripts/check-packages.sh) on the build's own record of
# what its configure requires: it passes on this tree and scripts/common.sh as
# they are; it fails, naming the package, on a copy of common.sh with any one
# of them taken out of VANTOR_PACKAGES, on a record that names a package no
# list has, and on CMake files that require something no vantor_optional call
# declares.
# usage: packages_test.sh SOURCE_DIR BUILD_DIR
set -u
src="$1"
build="$2"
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
# expect_failure NAME BUILD COMMON SOURCE: the check must fail and name NAME.
expect_failure() {
    local name="$1" rc
    bash "$check" "$2" "$3" "$4" >"$work/out" 2>&1
    rc=$?
    [ "$rc" -eq 1 ] || fail "$name: the check exited $rc: $(cat "$work/out")"
    grep -qw -- "$name" "$work/out" || fail "the check's message does not name $name: $(cat "$work/out")"
}

record="$build/vantor-packages.txt"
[ -s "$record" ] || { echo "FAIL: no record of the configure's packages at $record"; exit 1; }
# The part a fresh machine's demo command once stopped at.
grep -qx libopenscenegraph-dev "$record" || fail "the configure's record does not name libopenscenegraph-dev"

bash "$check" "$build" "$src/scripts/common.sh" "$src" || fail "the check fails on this tree as it is"

# Each required package taken out of a copy of the list, as an edit would.
while IFS= read -r p; do
    [ -n "$p" ] || continue
    PKG="$p" perl -0pe 's/(VANTOR_PACKAGES=\([^)]*?)(?<![\w.+-])\Q$ENV{PKG}\E(?![\w.+-])/$1/s' \
        "$src/scripts/common.sh" >"$work/common.sh"
    if listed "$work/common.sh" | grep -qxF -- "$p"; then
        fail "could not take $p out of the copy of the list"
        continue
    fi
    expect_failure "$p" "$build" "$work/common.sh" "$src"
done <"$record"

# A package a new vantor_optional call names, not yet in the list.
mkdir -p "$work/build"
cp "$build/vantor-finds.txt" "$work/build/"
{ cat "$record"; echo libpcl-dev; } >"$work/build/vantor-packages.txt"
expect_failure libpcl-dev "$work/build" "$src/scripts/common.sh" "$src"

# CMake files of a small tree: what each requires, and whether the check must
# pass (-) or fail naming it. A folder with its own project() is another
# project's; a comment is no call.
cases=(
    "-|find_package(OpenSceneGraph 3.6 REQUIRED COMPONENTS osgDB osgGA)"
    "-|find_package(Threads REQUIRED)"
    "-|pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebpmux libwebp>=1.2)"
    "-|find_package(VTK 9 QUIET)"
    "-|# find_package(VTK REQUIRED)"
    "-|find_package(VTK 9 REQUIRED COMPONENTS RenderingCore)"
    "PCL|find_package(PCL 1.12 REQUIRED COMPONENTS common io)"
    "PCL|find_package(PCL\n  REQUIRED)"
    "draco|pkg_check_modules(DRACO REQUIRED draco>=1.5)"
    "draco|pkg_search_module(DRACO REQUIRED draco)"
)
# The cases judge REQUIRED calls, which only a record of every part can: this
# build's record without its list of parts left out.
mkdir -p "$work/full"
cp "$build/vantor-packages.txt" "$build/vantor-finds.txt" "$work/full/"
for c in "${cases[@]}"; do
    want="${c%%|*}"
    rm -rf "$work/tree"
    mkdir -p "$work/tree/part" "$work/tree/consumer"
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(T)\nadd_subdirectory(part)\n' >"$work/tree/CMakeLists.txt"
    printf "${c#*|}\n" >"$work/tree/part/CMakeLists.txt"
    printf 'project(Consumer)\nfind_package(Vantor 1.0 REQUIRED)\n' >"$work/tree/consumer/CMakeLists.txt"
    if [ "$want" = - ]; then
        bash "$check" "$work/full" "$src/scripts/common.sh" "$work/tree" >"$work/out" 2>&1 ||
            fail "the check fails on '${c#*|}': $(cat "$work/out")"
    else
        expect_failure "$want" "$work/full" "$src/scripts/common.sh" "$work/tree"
    fi
done

# A build that leaves a part out read none of its declarations: it checks the
# packages it recorded and says it cannot judge the REQUIRED calls.
cp -r "$work/full" "$work/partial"
echo benchmarks >"$work/partial/vantor-left-out.txt"
bash "$check" "$work/partial" "$src/scripts/common.sh" "$work/tree" >"$work/out" 2>&1 ||
    fail "a build without benchmarks fails on the REQUIRED calls it cannot judge: $(cat "$work/out")"
grep -q "leaves out benchmarks" "$work/out" || fail "the check does not say what the build left out: $(cat "$work/out")"

# No record (the configure did not run): a failure, not a pass over nothing.
bash "$check" "$work/none" "$src/scripts/common.sh" "$src" >/dev/null 2>&1 && fail "the check passes without a record"

[ "$failures" -eq 0 ] || exit 1
echo "packages_test: passed"
