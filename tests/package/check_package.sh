#!/usr/bin/env bash
# Checks what a distribution takes: the desktop entry and the AppStream
# metainfo validate, and the Debian package CPack builds holds both programs
# and everything beside them (the German manual pages under de/man1),
# depends on its shared libraries, names the configured maintainer, has
# both programs built with Debian's hardening and passes lintian without
# error. Usage: check_package.sh SOURCE_DIR BUILD_DIR (a Release build)
set -euo pipefail
src="$1"
build="$2"

for tool in desktop-file-validate appstreamcli cpack dpkg-deb dpkg-shlibdeps lintian hardening-check; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done

echo "== desktop-file-validate"
desktop-file-validate "$src/data/talvino.desktop"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$build/data/org.example.talvino.metainfo.xml"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
echo "== cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb=("$out"/talvino_*.deb)
[ -f "${deb[0]}" ] || { echo "no package built"; exit 1; }

fail=0
files="$(dpkg-deb -c "${deb[0]}" | awk '$1 !~ /^d/ { print $6 }' | sort)"
expected="$(sort <<'LIST'
./usr/bin/talvino
./usr/bin/talvino-liste
./usr/share/applications/talvino.desktop
./usr/share/doc/talvino/changelog.gz
./usr/share/doc/talvino/copyright
./usr/share/icons/hicolor/128x128/apps/talvino.png
./usr/share/icons/hicolor/48x48/apps/talvino.png
./usr/share/icons/hicolor/64x64/apps/talvino.png
./usr/share/icons/hicolor/scalable/apps/talvino.svg
./usr/share/lintian/overrides/talvino
./usr/share/man/de/man1/talvino-liste.1.gz
./usr/share/man/de/man1/talvino.1.gz
./usr/share/metainfo/org.example.talvino.metainfo.xml
LIST
)"
if [ "$files" != "$expected" ]; then
  echo "package files differ from the expected list:"
  diff <(echo "$expected") <(echo "$files") || true
  fail=1
fi

depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for library in libqt6widgets6 libqt6core6 libicu libstdc++6 libc6; do
  if [[ "$depends" != *"$library"* ]]; then
    echo "Depends lacks $library: $depends"
    fail=1
  fi
done
recommends="$(dpkg-deb -f "${deb[0]}" Recommends)"
if [ "$recommends" != "qt6-translations-l10n" ]; then
  echo "Recommends is '$recommends', not qt6-translations-l10n"
  fail=1
fi

maintainer="$(sed -n 's/^TALVINO_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")"
if [ "$(dpkg-deb -f "${deb[0]}" Maintainer)" != "$maintainer" ]; then
  echo "Maintainer is '$(dpkg-deb -f "${deb[0]}" Maintainer)', not TALVINO_MAINTAINER '$maintainer'"
  fail=1
fi

echo "== hardening-check"
# Stack protector, _FORTIFY_SOURCE, PIE, RELRO and BIND_NOW, on the
# programs as the package holds them (stripped): what dpkg-buildflags gives
# Debian's own packages on Debian 12 and 13 alike, and what their programs
# (/usr/bin/dpkg, say) pass there. Not asked for is what the platform cannot
# give, on Debian's programs neither:
# - control-flow protection: the C library's start files (Scrt1.o, crti.o)
#   lack its IBT and SHSTK marks on both releases, so no program linked
#   there carries them, whatever its own flags (-fcf-protection);
# - branch protection (BTI and PAC), which Debian 13's hardening-check knows:
#   it is arm64's, and on amd64 it reports it missing for every program.
# Stack clash protection is "unknown" where no function has a frame large
# enough to need its probes; hardening-check counts that as no failure.
options=(--nocfprotection)
# (hardening-check --help exits with 1: its text is taken whole first.)
usage="$(hardening-check --help 2>&1 || true)"
if [ "$(dpkg --print-architecture)" != arm64 ] && [[ "$usage" == *--nobranchprotection* ]]; then
  options+=(--nobranchprotection)
fi
dpkg-deb -x "${deb[0]}" "$out/root"
for program in talvino talvino-liste; do
  if ! hardening-check "${options[@]}" "$out/root/usr/bin/$program"; then
    fail=1
  fi
done

echo "== lintian"
# Errors fail the check; warnings are shown.
if ! lintian --fail-on error "${deb[0]}" >"$out/lintian.log" 2>&1; then
  echo "lintian reports errors"
  fail=1
fi
grep -v 'running with root privileges' "$out/lintian.log" || true
exit "$fail"
