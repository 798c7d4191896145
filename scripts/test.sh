#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a normal
# build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

runtime_dir="$(mktemp -d)"
chmod 0700 "$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR="$runtime_dir"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs="$(nproc)"

run_build() {
  local dir="$1"; shift
  echo "== $dir"
  cmake -S "$root" -B "$root/build/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/build/$dir" -j "$jobs"
  ctest --test-dir "$root/build/$dir" --output-on-failure -j "$jobs"
}

run_build normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_build sanitize -DCMAKE_BUILD_TYPE=Debug -DTALVINO_SANITIZE=ON -DTALVINO_BUILD_BENCH=OFF
