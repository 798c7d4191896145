#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says.
# With --fix, lays them out instead.
# The tree is laid out by Debian 12's clang-format 14; another version breaks
# some lines differently, so there the check says it is left out and passes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
formatted_with=14

version="$(clang-format --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')"
if [ "$version" != "$formatted_with" ]; then
  echo "== format check left out: the tree is laid out by clang-format $formatted_with, this machine has ${version:-none}"
  exit 0
fi
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "== format check failed: scripts/check-format.sh --fix lays the files out"
  exit 1
fi
echo "== format check: ${#files[@]} files laid out as .clang-format says"
