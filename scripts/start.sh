#!/usr/bin/env bash
# Quick start: install what is missing, build, and start TALVINO.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVINO_BUILD_TESTS=OFF -DTALVINO_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/release"
exec "$root/build/release/src/ui/talvino" "$@"
