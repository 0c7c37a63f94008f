#!/usr/bin/env bash
# Fails when a configure requires a Debian package that the README's commands
# do not install. The configure writes every package its vantor_optional calls
# name to BUILD_DIR/vantor-packages.txt and what they look for to
# BUILD_DIR/vantor-finds.txt (cmake/VantorOptional.cmake). Each package must be
# in VANTOR_PACKAGES of COMMON_SH (default scripts/common.sh), and each
# find_package or pkg_check_modules call marked REQUIRED in the CMake files of
# SOURCE_DIR (default this tree) must look for something a vantor_optional call
# declared, so that no dependency escapes the record.
# usage: check-packages.sh BUILD_DIR [COMMON_SH [SOURCE_DIR]]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?usage: check-packages.sh BUILD_DIR [COMMON_SH [SOURCE_DIR]]}"
common="${2:-$here/common.sh}"
source_dir="${3:-$here/..}"
record="$build/vantor-packages.txt"
finds="$build/vantor-finds.txt"

for f in "$record" "$finds"; do
    if [ ! -s "$f" ]; then
        echo "check-packages: $f is missing or empty; configure the build first" >&2
        exit 2
    fi
done
status=0

listed="$(bash -c 'source "$1" && printf "%s\n" "${VANTOR_PACKAGES[@]}"' check-packages "$common")"
missing=()
while IFS= read -r p; do
    [ -n "$p" ] || continue
    grep -qxF -- "$p" <<<"$listed" || missing+=("$p")
done <"$record"
if [ ${#missing[@]} -gt 0 ]; then
    echo "check-packages: the configure requires ${missing[*]}, missing from VANTOR_PACKAGES in $common" \
         "(a fresh machine's ./scripts/demo.sh would stop in the configure): add it there" >&2
    status=1
fi

# The CMake files of this project: not build trees, nor a folder that is a
# project of its own (tests/consumer, built against an installed kit).
mapfile -t files < <(cd "$source_dir" && find . \( -path './build*' -o -name .git \) -prune -o \
    \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print | sort)
own=()
skip=()
for f in "${files[@]}"; do
    d="${f%/*}"
    [ "$d" != . ] && [ "${f##*/}" = CMakeLists.txt ] && grep -qiE '^[[:space:]]*project[[:space:]]*\(' "$source_dir/$f" && skip+=("$d/")
done
for f in "${files[@]}"; do
    keep=1
    for s in "${skip[@]+"${skip[@]}"}"; do
        [ "${f#"$s"}" != "$f" ] && keep=0
    done
    [ "$keep" -eq 1 ] && own+=("$source_dir/$f")
done
# A build that leaves parts out by design (the sanitizer build has no
# benchmarks) never reads their vantor_optional calls, so only a build of
# every part can say whether a REQUIRED call went undeclared.
left_out="$build/vantor-left-out.txt"
if [ -s "$left_out" ] && grep -q . "$left_out"; then
    echo "check-packages: this build leaves out $(grep . "$left_out" | paste -sd, -); REQUIRED calls are checked in a build of every part" >&2
    exit "$status"
fi

# "file: name" for each thing a REQUIRED call looks for (Threads is the C library's).
undeclared="$(perl -0777 -ne '
    my $file = $ARGV;
    s/#[^\n]*//g;
    while (/\bfind_package\s*\(\s*(\w+)([^)]*)\)/g) {
        my ($name, $args) = ($1, $2);
        print "$file: $name\n" if $args =~ /\bREQUIRED\b/ && $name ne "Threads";
    }
    while (/\bpkg_(?:check_modules|search_module)\s*\(\s*\w+([^)]*)\)/g) {
        my @words = split " ", $1;
        next unless grep { $_ eq "REQUIRED" } @words;
        for (@words) {
            next if /^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)$/;
            (my $m = $_) =~ s/[<>=].*//;
            print "$file: $m\n";
        }
    }' "${own[@]}" | while IFS= read -r line; do
        grep -qxF -- "${line##*: }" "$finds" || echo "$line"
    done)"
if [ -n "$undeclared" ]; then
    echo "check-packages: REQUIRED in the CMake files but declared by no vantor_optional call, so its Debian" \
         "package is in no list (declare it there, with its package, and add that to VANTOR_PACKAGES):" >&2
    sed "s|^$source_dir/\./|  |" <<<"$undeclared" >&2
    status=1
fi
exit "$status"
