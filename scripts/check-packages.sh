#!/usr/bin/env bash
# Fails when a Debian package that a configure requires is not in the list the
# README's commands install: the configure writes every package its
# vantor_optional calls name to <build>/vantor-packages.txt; the list is
# VANTOR_PACKAGES in scripts/common.sh (or the copy of it given).
# usage: check-packages.sh BUILD_DIR/vantor-packages.txt [COMMON_SH]
set -euo pipefail
record="${1:?usage: check-packages.sh BUILD_DIR/vantor-packages.txt [COMMON_SH]}"
common="${2:-$(dirname "$0")/common.sh}"

if [ ! -s "$record" ]; then
    echo "check-packages: $record is missing or empty; configure the build first" >&2
    exit 2
fi
listed="$(bash -c 'source "$1" && printf "%s\n" "${VANTOR_PACKAGES[@]}"' check-packages "$common")"
missing=()
while IFS= read -r p; do
    [ -n "$p" ] || continue
    grep -qxF -- "$p" <<<"$listed" || missing+=("$p")
done <"$record"
if [ ${#missing[@]} -gt 0 ]; then
    echo "check-packages: the configure requires ${missing[*]}, missing from VANTOR_PACKAGES in $common" \
         "(a fresh machine's ./scripts/demo.sh would stop in the configure): add it there" >&2
    exit 1
fi
