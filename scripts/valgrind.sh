#!/usr/bin/env bash
# Runs every test program of the normal build under Valgrind's memcheck. Any
# memory error, and any leak (definite, indirect or possible), fails the run.
#
# Some test programs replace malloc or operator new to count allocations or to
# make them fail; --soname-synonyms=somalloc=nouserintercepts keeps those
# replacements in place (they forward to glibc's entry points, which memcheck
# still tracks). Child processes (the registration tool, the demo) are not traced.
#
#   ./scripts/valgrind.sh [BUILD_DIR]     default build/release, built if needed
source "$(dirname "$0")/common.sh"

ensure_packages "${VANTOR_PACKAGES[@]}" valgrind

dir="${1:-$VANTOR_ROOT/build/release}"
if [ $# -eq 0 ]; then
    configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
logs="$dir/valgrind-logs"
rm -rf "$logs"
mkdir -p "$logs"

# One program: its output goes to its log; the status line to stdout.
run_one() {
    local exe="$1" logs="$2" name
    name="$(basename "$exe")"
    if valgrind -q --error-exitcode=99 --leak-check=full \
        --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
        --soname-synonyms=somalloc=nouserintercepts --num-callers=40 \
        --suppressions="$VANTOR_ROOT/tests/vtk/valgrind-vtk.supp" \
        --suppressions="$VANTOR_ROOT/tests/osg/valgrind-osg.supp" \
        "$exe" --gtest_brief=1 >"$logs/$name.log" 2>&1; then
        echo "ok      $name"
    else
        echo "FAILED  $name (status $?, log $logs/$name.log)"
    fi
}
export -f run_one
export VANTOR_ROOT
# None of these programs draws on a display (those that do are left out below),
# but OpenSceneGraph opens ":0.0" when DISPLAY is unset, and any X server that
# happens to run there (another test's Xvfb) would get a window: name one nobody serves.
export DISPLAY=:65000

echo "== valgrind memcheck over the test programs in $dir/tests"
# test_osg_gl and test_osg_manipulator are left out: they render through Mesa's llvmpipe on an X display,
# whose JIT-compiled rasteriser runs far too slowly under memcheck and whose
# driver allocations are Mesa's own. The OSG host's logic runs here in test_osg;
# both run in the normal and the sanitizer builds.
mapfile -t programs < <(find "$dir/tests" -maxdepth 1 -type f -name 'test_*' -perm -u+x ! -name test_osg_gl ! -name test_osg_manipulator | sort)
[ ${#programs[@]} -gt 0 ] || { echo "no test programs in $dir/tests"; exit 1; }
printf '%s\n' "${programs[@]}" | xargs -P "$VANTOR_JOBS" -I{} bash -c 'run_one "$@"' _ {} "$logs" | tee "$logs/summary.txt"
if grep -q '^FAILED' "$logs/summary.txt"; then
    for f in $(grep '^FAILED' "$logs/summary.txt" | awk '{print $2}'); do
        echo "---- $f"
        grep -E '==[0-9]+==|FAILED|Failure' "$logs/$f.log" | head -60
    done
    echo "== valgrind found errors"
    exit 1
fi
echo "== valgrind: no error and no leak in ${#programs[@]} test programs"
