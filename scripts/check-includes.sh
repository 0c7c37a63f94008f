#!/usr/bin/env bash
# The include layout of src/: which files still include the whole object
# (src/object/Vantor.h), against a list that may only shrink, and no include
# cycle among the files of src/.
#   check-includes.sh ROOT [KNOWN_LIST]
# KNOWN_LIST (default tests/scripts/object-includers.txt): one path under src/
# a line; a file that includes the object and is not listed fails, and so does
# a listed file that no longer includes it (drop it from the list).
set -euo pipefail
root="${1:?usage: check-includes.sh ROOT [KNOWN_LIST]}"
known="${2:-$root/tests/scripts/object-includers.txt}"
cd "$root"

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
includers=()
while IFS= read -r f; do
    # Quoted includes only; a name is looked up under src/, then beside the file.
    while IFS= read -r inc; do
        if [ -f "src/$inc" ]; then target="src/$inc"
        elif [ -f "$(dirname "$f")/$inc" ]; then target="$(dirname "$f")/$inc"
        else continue
        fi
        target=$(realpath --relative-to=. "$target")
        echo "$f $target" >>"$edges"
        [ "$target" = src/object/Vantor.h ] && includers+=("$f")
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
done < <(find src -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)

status=0
echo "files of src/ that include src/object/Vantor.h (${#includers[@]}):"
printf '  %s\n' "${includers[@]}"
listed=$( (grep -v '^[[:space:]]*\(#\|$\)' "$known" || true) | LC_ALL=C sort -u)
actual=$(printf '%s\n' "${includers[@]}" | LC_ALL=C sort -u)
added=$(LC_ALL=C comm -13 <(echo "$listed") <(echo "$actual"))
gone=$(LC_ALL=C comm -23 <(echo "$listed") <(echo "$actual"))
if [ -n "$added" ]; then
    echo "FAIL: new files include the whole object (reach the state they need through its own header):"
    printf '  %s\n' $added
    status=1
fi
if [ -n "$gone" ]; then
    echo "FAIL: listed files no longer include the whole object; drop them from $known:"
    printf '  %s\n' $gone
    status=1
fi

# tsort names the files of each loop it meets on its standard error.
if ! loops=$(tsort "$edges" 2>&1 >/dev/null) || [ -n "$loops" ]; then
    echo "FAIL: include cycle among the files of src/:"
    echo "$loops"
    status=1
else
    echo "no include cycle among the files of src/"
fi
exit $status
