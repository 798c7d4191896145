# Sourced by the Windows scripts (after scripts/lib.sh and
# scripts/windows-qt.sh): TagLib for mingw, cross-built from Debian's own
# taglib source (1.13 on Debian 12, 2.x on Debian 13) as a static library
# without zlib, so that the programs need no DLL for it. In the Windows cache:
#   taglib-src/    Debian's taglib source, unpacked once
#   taglib-mingw/  the install prefix (taglib_prefix), with the licences
#                  under share/doc/taglib; .talvino-stamp holds the version
taglib_prefix=$windows_cache/taglib-mingw
taglib_stamp=$taglib_prefix/.talvino-stamp

# taglib_mingw_version: the version of Debian's taglib source that the
# machine's libtag1-dev comes from.
taglib_mingw_version() {
  dpkg-query -W -f='${source:Version}' libtag1-dev
}

# build_taglib_mingw REPO: makes the prefix hold TagLib for mingw in
# Debian's version, unless it holds it already.
build_taglib_mingw() {
  local repo=$1 version started
  version=$(taglib_mingw_version)
  if [ -f "$taglib_stamp" ] && [ "$(cat "$taglib_stamp")" = "$version" ]; then
    log "TagLib $version for mingw is ready in $taglib_prefix"
    return 0
  fi
  started=$(date +%s)
  local src
  src=$(debian_source_folder taglib "$version" "$windows_cache/taglib-src")
  fetch_debian_source taglib "$version" "$windows_cache/taglib-src" || return 1
  # utfcpp comes from Debian's libutfcpp-dev: 1.13 with Debian's patch
  # includes <utf8/checked.h>, 2.x looks for utf8cpp_INCLUDE_DIR. NDEBUG
  # keeps TagLib's debug messages out of the programs' output.
  local build=$windows_cache/taglib-build
  rm -rf "$build" "$taglib_prefix"
  : > "$windows_cache/build-taglib.log"
  run_logged "$windows_cache/build-taglib.log" cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$taglib_prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="-DNDEBUG -I/usr/include/utf8cpp" \
    -Dutf8cpp_INCLUDE_DIR=/usr/include/utf8cpp \
    -DBUILD_SHARED_LIBS=OFF -DWITH_ZLIB=OFF -DBUILD_TESTING=OFF -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF -DVISIBILITY_HIDDEN=ON || return 1
  run_logged "$windows_cache/build-taglib.log" \
    nice -n "$background_nice" cmake --build "$build" --parallel "$jobs" || return 1
  run_logged "$windows_cache/build-taglib.log" cmake --install "$build" || return 1
  mkdir -p "$taglib_prefix/share/doc/taglib"
  cp "$src/COPYING.LGPL" "$src/COPYING.MPL" "$taglib_prefix/share/doc/taglib/"
  rm -rf "$build"
  echo "$version" > "$taglib_stamp"
  printf '%s taglib-mingw %s: %d s\n' "$(date -u +%FT%TZ)" "$version" $(($(date +%s) - started)) \
    >> "$windows_cache/timings.log"
  log "TagLib $version for mingw built in $(($(date +%s) - started)) s into $taglib_prefix"
}
