#!/usr/bin/env bash
# windows-installer.sh FOLDER SETUP.EXE: builds the Windows installer of
# TALVINO from the folder handed out as the zip, with Debian's makensis and
# data/windows/talvino.nsi. Every file of FOLDER is installed; the
# uninstaller deletes those files and no others.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=$(cd "$1" && pwd)
setup=$(realpath -m "$2")
version=$(sed -n 's/^project(talvino VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

command -v makensis > /dev/null || { echo "windows-installer.sh: makensis is missing (Debian package nsis)" >&2; exit 1; }
[ -f "$folder/talvino.exe" ] || { echo "windows-installer.sh: $folder holds no talvino.exe" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Paths inside Windows with "\", the build machine's with "/". The folder's
# names hold no quote and no "$", which NSIS would read.
to_windows() { printf '%s' "${1//\//\\}"; }
{
  while IFS= read -r dir; do
    printf 'SetOutPath "$INSTDIR%s"\n' "$(to_windows "${dir#.}")"
    find "$folder${dir#.}" -mindepth 1 -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r file; do
      printf 'File "%s/%s"\n' "$folder${dir#.}" "$file"
    done
  done < <(cd "$folder" && find . -type d | LC_ALL=C sort)
} > "$work/install.nsh"
{
  (cd "$folder" && find . -type f | LC_ALL=C sort) | while IFS= read -r file; do
    printf 'Delete "$INSTDIR\\%s"\n' "$(to_windows "${file#./}")"
  done
  # Deepest folders first; RMDir leaves a folder that is not empty.
  (cd "$folder" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while IFS= read -r dir; do
    printf 'RMDir "$INSTDIR\\%s"\n' "$(to_windows "${dir#./}")"
  done
} > "$work/uninstall.nsh"

size_kb=$(du -sk "$folder" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DICON="$repo/art/talvino.ico" -DSIZE_KB="$size_kb" \
  -DINSTALL_FILES="$work/install.nsh" -DUNINSTALL_FILES="$work/uninstall.nsh" \
  -DOUTFILE="$setup" "$repo/data/windows/talvino.nsi"
