#!/usr/bin/env bash
# Fails when a test skipped something that tests/allowedSkips.txt does not list
# with its reason: ctest counts a skip as a pass, so a missing reader or
# service would otherwise go unnoticed. Usage: checkSkips.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
log="$1/Testing/Temporary/LastTest.log"
allowed=tests/allowedSkips.txt
[ -f "$log" ] || { echo "checkSkips: no test log in $1" >&2; exit 1; }
# "SKIP   : Class::function(row) reason" -> "Class::function"
skipped=$(grep -aoE '^SKIP   : [A-Za-z0-9_]+::[A-Za-z0-9_]+' "$log" | sed 's/^SKIP   : //' | sort -u || true)
unlisted=()
for name in $skipped; do
    grep -qE "^${name}[[:space:]]+[^[:space:]]" "$allowed" || unlisted+=("$name")
done
if [ ${#unlisted[@]} -gt 0 ]; then
    echo "checkSkips: skipped without a listed reason (add them to $allowed or mend them):" >&2
    printf '  %s\n' "${unlisted[@]}" >&2
    grep -aE '^SKIP   : ' "$log" >&2 || true
    exit 1
fi
echo "checkSkips: $(printf '%s\n' $skipped | grep -c . || true) skipped test functions, all listed"
