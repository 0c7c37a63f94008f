#!/usr/bin/env bash
# Builds Release and runs the benchmarks: what the component adds to each input
# event, on the null host and on the reference host. Prints Google Benchmark's
# output, then the table of docs/performance.md and the targets;
# fails when a target is missed. Extra arguments go to the benchmark program
# (for example --benchmark_filter=Pan).
source "$(dirname "$0")/common.sh"

ensure_packages "${VANTOR_PACKAGES[@]}" libopenscenegraph-dev

build="$VANTOR_ROOT/build/bench"
configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_DEMO=OFF

echo "== machine:$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2), $(nproc) CPUs"
"$build/bench/vantor_bench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --vantor_table="$build/performance-table.md" "$@"
# The host kit beside the reference host: the same motions.
"$build/bench/vantor_kit_bench" --benchmark_repetitions=3 --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true
# The OpenSceneGraph host: per input event, and picks beside the reference host's BVH.
if [ -x "$build/bench/vantor_osg_bench" ]; then
    "$build/bench/vantor_osg_bench" --benchmark_repetitions=3 --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true
fi
# The OSG manipulator beside osgGA::OrbitManipulator per input event, and picks on a million triangles.
if [ -x "$build/bench/vantor_osg_manipulator_bench" ]; then
    "$build/bench/vantor_osg_manipulator_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
# The VTK style beside VTK's trackball style per input event, and picks on a million triangles.
if [ -x "$build/bench/vantor_vtk_bench" ]; then
    "$build/bench/vantor_vtk_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
