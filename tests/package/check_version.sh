#!/usr/bin/env bash
# Checks that the Debian changelog's newest entry and the AppStream
# metainfo's newest release carry the version of project() in
# CMakeLists.txt. Usage: check_version.sh SOURCE_DIR VERSION
set -euo pipefail
src="$1"
version="$2"
fail=0

if [ ! -f "$src/debian/changelog" ]; then
  echo "SKIP: no debian/changelog (a source tree without its Debian packaging)"
  exit 77
fi
if ! command -v dpkg-parsechangelog >/dev/null; then
  echo "SKIP: dpkg-parsechangelog is missing (package dpkg-dev; scripts/setup.sh installs it)"
  exit 77
fi
debian="$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)"
# Without epoch and Debian revision: the upstream version.
upstream="${debian#*:}"
upstream="${upstream%-*}"
if [ "$upstream" != "$version" ]; then
  echo "debian/changelog is at $debian, whose upstream version $upstream is not project()'s $version"
  fail=1
fi

release="$(grep -o -m 1 '<release version="[^"]*"' "$src/data/org.example.talvino.metainfo.xml.in" | cut -d '"' -f 2)"
if [ "$release" != "$version" ]; then
  echo "the metainfo's newest release is '$release', not project()'s $version"
  fail=1
fi
exit "$fail"
