#!/usr/bin/env bash
# Builds the Debian packages as Debian builds them, and checks them:
#  1. the source package: an orig tarball made from the tree by git archive
#     (without debian/) and debian/ beside it, dpkg-source -b;
#  2. the binary packages talvino and talvino-liste, by pbuilder in a clean
#     chroot of a Debian release made from its Build-Depends alone (a fresh
#     chroot each run, unpacked from a base tarball that is cached); the
#     build's own tests run in it (dh_auto_test);
#  3. lintian --pedantic on source and binaries: any tag not explained by an
#     override in debian/ fails (the machine's own lintian for its release,
#     else lintian of that release in a chroot of it);
#  4. the files of each package, the programs' hardening (hardening-check),
#     the manual pages (man --warnings), the desktop entry
#     (desktop-file-validate) and the metainfo (appstreamcli validate);
#  5. the autopkgtests (debian/tests) against the built packages, by
#     autopkgtest's null runner in another fresh chroot of the release,
#     in which apt installs the packages and what the tests depend on.
#
# Usage: scripts/debian-package.sh [RELEASE]
# RELEASE is a Debian code name (bookworm, trixie), by default the machine's.
# Writes build/debian-package/RELEASE/: the source package, the binary
# packages, the build log, lintian's and the tests' logs. The tree is taken
# as git has it: HEAD with the changes of tracked files (git stash create),
# so a new file counts once it is added.
#
# pbuilder needs root: run it as root (as CI does), or as a user who may
# use sudo; then pbuilder, chroot and the clean-up run through sudo and the
# results are given back to the user. Needs network access to the Debian
# mirror of /etc/apt/sources.list(.d) (else deb.debian.org). The base
# tarballs and the packages apt fetched are cached in
# ~/.cache/talvino-pbuilder (TALVINO_PBUILDER_CACHE); a base older than a
# day is updated first. The chroots live under the build folder, not in
# /tmp, which may be mounted nodev. TALVINO_JOBS sets the build's parallel
# jobs (DEB_BUILD_OPTIONS parallel=), by default every core.
#
# Measured (2027-01-03, Debian 12 host, on 2 cores: taskset -c 0,1 and
# TALVINO_JOBS=2, nothing cached):
#  - bookworm, the machine's release (as scripts/test.sh runs it): 209 s:
#    the base chroot 61, the build with its tests 117, lintian 4, the
#    contents 1, the autopkgtests 25;
#  - trixie, by hand (scripts/debian-package.sh trixie): 207 s: the base
#    (debootstrap) 51, the build 118, lintian in a trixie chroot 18, the
#    autopkgtests 20.
# With the base cached and 6 jobs on 15 cores: bookworm 93 s, trixie 110 s.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
. "$root/scripts/lib.sh"
# shellcheck source=scripts/packages.sh
. "$root/scripts/packages.sh"

# shellcheck source=/dev/null
host_release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
release="${1:-$host_release}"
[ -n "$release" ] || { echo "debian-package.sh: the machine names no release; give one (bookworm, trixie)" >&2; exit 2; }
case "$release" in
  *[!a-z]*) echo "debian-package.sh: '$release' is no Debian code name" >&2; exit 2 ;;
esac

install_missing pbuilder debootstrap dpkg-dev devscripts lintian desktop-file-utils appstream man-db git
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# The packages are built from the source package alone: nothing of the
# caller's environment (a compiler launcher such as ccache, sanitizer or Qt
# settings of a test run) reaches the chroot, as on a Debian build daemon;
# sudo clears it the same way.
clean_env=(env -i "PATH=/usr/sbin:/usr/bin:/sbin:/bin" "HOME=${HOME:-/root}" "LANG=C.UTF-8")

started_all=$SECONDS
step_started=$SECONDS
step() {
  log "$* (after $((SECONDS - started_all)) s)"
  step_started=$SECONDS
}

# The version: project() in CMakeLists.txt and debian/changelog's upstream part.
version="$(sed -n 's/^project(talvino VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")"
debian_version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
upstream="${debian_version#*:}"
upstream="${upstream%-*}"
if [ -z "$version" ] || [ "$upstream" != "$version" ]; then
  echo "debian-package.sh: debian/changelog is at $debian_version, CMakeLists.txt's project() at '$version'" >&2
  exit 1
fi

out="$root/build/debian-package/$release"
cache="${TALVINO_PBUILDER_CACHE:-$HOME/.cache/talvino-pbuilder}"
base="$cache/$release-base.tgz"
aptcache="$cache/aptcache-$release"
place="$out/chroot"
result="$out/result"

# Unmounts whatever pbuilder left mounted below the chroots (after an
# interruption) before anything there is removed.
clean_chroots() {
  [ -d "$place" ] || return 0
  local mount_point
  while read -r mount_point; do
    "${as_root[@]}" umount -l "$mount_point" 2>/dev/null || true
  done < <(awk -v p="$place/" 'index($2, p) == 1 { print $2 }' /proc/self/mounts | sort -r)
  "${as_root[@]}" rm -rf --one-file-system "$place"
}
give_back() {
  [ ${#as_root[@]} -eq 0 ] || "${as_root[@]}" chown -R "$(id -u):$(id -g)" "$out" 2>/dev/null || true
}
cleanup() {
  clean_chroots
  give_back
}
trap cleanup EXIT

clean_chroots
"${as_root[@]}" rm -rf "$out"
mkdir -p "$out" "$result" "$aptcache" "$place"

# The mirror the machine uses for its own release, for the chroot's; the
# security archive likewise.
mirror_for() {  # mirror_for SUITE DEFAULT
  local uri
  uri="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$1" '
    /^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($(i + 1) == suite) { print $i; exit } break } }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) { print uri; exit } }
    /^$/ { uri = "" }')"
  echo "${uri:-$2}"
}
mirror="$(mirror_for "$host_release" http://deb.debian.org/debian)"
security="$(mirror_for "$host_release-security" http://deb.debian.org/debian-security)"
mirror="${mirror%/}"
security="${security%/}"
othermirror="deb $mirror $release-updates main|deb $security $release-security main"
pbuilder_options=(--basetgz "$base" --buildplace "$place" --aptcache "$aptcache")

# 1. The source package.
step "source package talvino $debian_version"
revision="$(git -C "$root" stash create)"
revision="${revision:-HEAD}"
mkdir "$out/source"
git -C "$root" archive --format=tar --prefix="talvino-$version/" "$revision" -- . ':(exclude)debian' |
  gzip -9n > "$out/source/talvino_$version.orig.tar.gz"
tar -xzf "$out/source/talvino_$version.orig.tar.gz" -C "$out/source"
git -C "$root" archive --format=tar "$revision" debian | tar -x -C "$out/source/talvino-$version"
(cd "$out/source" && dpkg-source -b "talvino-$version" > "$out/source.log") || { cat "$out/source.log"; exit 1; }
cp "$out/source/talvino_$version.orig.tar.gz" "$out/source/talvino_$debian_version".* "$result/"
dsc="$result/talvino_$debian_version.dsc"

# 2. The base chroot (made once, updated daily), then the build in a fresh copy.
if [ ! -s "$base" ]; then
  step "base chroot of $release from $mirror (pbuilder create)"
  run_logged "$out/create.log" "${as_root[@]}" "${clean_env[@]}" pbuilder create "${pbuilder_options[@]}" \
    --distribution "$release" --mirror "$mirror" --othermirror "$othermirror"
elif [ -n "$(find "$base" -mmin +1440)" ]; then
  step "base chroot of $release: update (older than a day)"
  run_logged "$out/update.log" "${as_root[@]}" "${clean_env[@]}" pbuilder update "${pbuilder_options[@]}" \
    --distribution "$release" --mirror "$mirror" --othermirror "$othermirror" --override-config
fi

step "binary packages in a clean $release chroot (pbuilder build, parallel=$jobs)"
status=0
"${as_root[@]}" "${clean_env[@]}" DEB_BUILD_OPTIONS="parallel=$jobs" pbuilder build "${pbuilder_options[@]}" \
  --buildresult "$result" --logfile "$out/build.log" "$dsc" > /dev/null 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  show_failure "$out/build.log" "$status"
  exit 1
fi
give_back
# The build's tests: how many passed, and why those that skipped did.
grep -E '^[0-9]+% tests passed' "$out/build.log" | sed 's/^/  /' || true
grep -E '^([0-9]+: )?SKIP' "$out/build.log" | sed -E 's/^[0-9]+: //; s/ +Loc: .*//; s/^/  /' | sort -u || true
changes="$result/talvino_${debian_version}_$(dpkg --print-architecture).changes"
build_seconds=$((SECONDS - step_started))

fail=0

# 3. lintian: every tag shown with --pedantic must be explained by an override.
step "lintian --pedantic"
lintian_options=(--pedantic --fail-on error,warning,pedantic)
if [ "$release" = "$host_release" ]; then
  lintian "${lintian_options[@]}" "$changes" > "$out/lintian.log" 2>&1 || fail=1
else
  # Another release's lintian knows that release's policy: it runs in a
  # fresh chroot of it.
  cat > "$out/lintian.sh" <<EOF
#!/bin/sh
set -e
apt-get install -y --no-install-recommends lintian > /dev/null
cd "$result"
status=0
lintian ${lintian_options[*]} "$(basename "$changes")" > "$out/lintian.log" 2>&1 || status=\$?
exit \$status
EOF
  "${as_root[@]}" "${clean_env[@]}" pbuilder execute "${pbuilder_options[@]}" --bindmounts "$out" --use-network yes \
    -- "$out/lintian.sh" > "$out/lintian-chroot.log" 2>&1 || fail=1
fi
give_back
sed '/running with root privileges/d' "$out/lintian.log"
[ "$fail" -eq 0 ] || echo "lintian reports tags that no override explains"

# 4. What each package holds, and its programs, manual pages, desktop entry
# and metainfo.
step "package contents, hardening, manual pages, desktop entry, metainfo"
# expect PACKAGE FILE...: the package holds these files and no others
# (directories aside).
expect() {
  local package="$1" deb actual expected
  shift
  deb="$(echo "$result/${package}_${debian_version}"_*.deb)"
  actual="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
  expected="$(printf '%s\n' "$@" | sort)"
  if [ "$actual" != "$expected" ]; then
    echo "$package: files differ from the expected list:"
    diff <(echo "$expected") <(echo "$actual") || true
    fail=1
  fi
  mkdir -p "$out/root"
  dpkg-deb -x "$deb" "$out/root"
}
expect talvino-liste \
  ./usr/bin/talvino-liste \
  ./usr/share/doc/talvino-liste/changelog.Debian.gz \
  ./usr/share/doc/talvino-liste/copyright \
  ./usr/share/lintian/overrides/talvino-liste \
  ./usr/share/man/de/man1/talvino-liste.1.gz
expect talvino \
  ./usr/bin/talvino \
  ./usr/share/applications/talvino.desktop \
  ./usr/share/doc/talvino/changelog.Debian.gz \
  ./usr/share/doc/talvino/copyright \
  ./usr/share/icons/hicolor/128x128/apps/talvino.png \
  ./usr/share/icons/hicolor/48x48/apps/talvino.png \
  ./usr/share/icons/hicolor/64x64/apps/talvino.png \
  ./usr/share/icons/hicolor/scalable/apps/talvino.svg \
  ./usr/share/lintian/overrides/talvino \
  ./usr/share/man/de/man1/talvino.1.gz \
  ./usr/share/metainfo/org.example.talvino.metainfo.xml

# Hardening as dpkg-buildflags gives it with hardening=+all: stack
# protector, _FORTIFY_SOURCE, PIE, RELRO and BIND_NOW. Not asked for is
# what the platform cannot give, on Debian's own programs neither:
# control-flow protection (the C library's start files lack its marks on
# both releases) and, on amd64, branch protection, which Debian 13's
# hardening-check looks for and which is arm64's. Stack clash protection
# is "unknown" where no function has a frame that needs its probes, which
# hardening-check counts as no failure.
hardening=(--nocfprotection)
usage="$(hardening-check --help 2>&1 || true)"
if [ "$(dpkg --print-architecture)" != arm64 ] && [[ "$usage" == *--nobranchprotection* ]]; then
  hardening+=(--nobranchprotection)
fi
for program in talvino talvino-liste; do
  hardening-check "${hardening[@]}" "$out/root/usr/bin/$program" || fail=1
done
for page in "$out"/root/usr/share/man/de/man1/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 > /dev/null)"
  if [ -n "$warnings" ]; then
    echo "$(basename "$page"): man warns:"
    echo "$warnings"
    fail=1
  else
    echo "$(basename "$page"): no warning from man"
  fi
done
desktop-file-validate "$out/root/usr/share/applications/talvino.desktop" && echo "talvino.desktop: valid" || fail=1
appstreamcli validate --no-net "$out/root/usr/share/metainfo/org.example.talvino.metainfo.xml" || fail=1
depends="$(dpkg-deb -f "$result/talvino_${debian_version}_"*.deb Depends)"
[[ "$depends" == *libqt6widgets6* ]] || { echo "talvino's Depends lack Qt Widgets: $depends"; fail=1; }

# 5. The autopkgtests, in a fresh chroot where apt installs the packages
# as a user would.
step "autopkgtests in a fresh $release chroot (autopkgtest, null runner)"
debs=("$result"/*.deb)
cat > "$out/autopkgtest.sh" <<EOF
#!/bin/sh
set -e
apt-get install -y --no-install-recommends autopkgtest apt-utils dpkg-dev > /dev/null
status=0
autopkgtest --output-dir "$out/autopkgtest" --summary "$out/autopkgtest.summary" \\
  ${debs[*]} "$dsc" -- null || status=\$?
exit \$status
EOF
tests=0
"${as_root[@]}" "${clean_env[@]}" pbuilder execute "${pbuilder_options[@]}" --bindmounts "$out" --use-network yes \
  -- "$out/autopkgtest.sh" > "$out/autopkgtest.log" 2>&1 || tests=$?
give_back
if [ -s "$out/autopkgtest.summary" ]; then
  sed 's/^/  /' "$out/autopkgtest.summary"
fi
if [ "$tests" -ne 0 ]; then
  show_failure "$out/autopkgtest.log" "$tests"
  fail=1
fi

log "build $build_seconds s, all $((SECONDS - started_all)) s; results in $out"
if [ "$fail" -ne 0 ]; then
  log "FAILED"
  exit 1
fi
log "passed"
