# Sourced by the Windows scripts (after scripts/lib.sh): one Qt for mingw,
# built once in one tree and installed into one prefix, in two stages.
#
#   stage "core": Qt Core + Test, enough for talvino-liste.exe and the tests of
#                 everything below the window (scripts/setup-windows.sh);
#   stage "full": the same tree built on with Gui, Widgets and the platform
#                 plugins, for talvino.exe and the window's tests
#                 (scripts/build-windows-window.sh).
# Both stages are configured alike from the start, so the second compiles
# only what the first left out: no Qt Core built twice.
#
# The cache folder, windows_cache: ${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}
#   qt6-base-src/  Debian's qt6-base source, unpacked once
#   qt6-build/     Qt's build tree (qt_build), kept between the stages
#   qt6-mingw/     the install prefix (qt_prefix); .talvino-stamp (qt_stamp)
#                  says "core VERSION" or "full VERSION" once that stage is
#                  installed
#   ccache/        compiled objects, when ccache is installed
#   apt/           private apt state for the deb-src download
#   wineprefix/    the wine prefix of the tests under wine
#   *.log          the logs of Qt's configure, build and install;
#                  timings.log, how long each stage took
windows_cache=${TALVINO_WINDOWS_CACHE:-$HOME/.cache/talvino-windows}
qt_prefix=$windows_cache/qt6-mingw
qt_build=$windows_cache/qt6-build
qt_stamp=$qt_prefix/.talvino-stamp

# qt_mingw_version: the version of Debian's Qt, which the Qt for mingw is
# built from.
qt_mingw_version() {
  dpkg-query -W -f='${Version}' qt6-base-dev
}

# apt-get source needs deb-src entries. They are written to a private sources
# list built from the machine's own Debian entries (same archives, suites,
# components and keys), with private lists and cache folders, so /etc/apt and
# the system's package lists stay untouched.

# write_deb_src_lists LIST SOURCES: one-line entries go to LIST, deb822
# stanzas to SOURCES (apt tells the formats apart by the file name's ending).
write_deb_src_lists() {
  local list=$1 sources=$2
  : > "$list"
  : > "$sources"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822: copy each stanza whose Types has "deb", as deb-src
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "" && suites != "") {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
          print "Components: " comps
          if (signed != "") print "Signed-By: " signed
          print ""
        }
        types = uris = suites = comps = signed = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0; next }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0; next }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0; next }
      /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0; next }
      /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); signed = $0; next }
      /^Enabled:[ \t]*no/ { types = ""; next }
      END { flush() }
    ' "$f" >> "$sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # one-line format: only the Debian archive's entries
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' "$f" >> "$list"
  done
  grep -q . "$list" "$sources"
}

# debian_source_folder PACKAGE VERSION PARENT: the folder in PARENT that
# apt-get source unpacks PACKAGE's source of VERSION into (the upstream
# version, without epoch and Debian revision).
debian_source_folder() {
  local upstream=${2#*:}
  printf '%s/%s-%s\n' "$3" "$1" "${upstream%-*}"
}

# fetch_debian_source PACKAGE VERSION PARENT: makes PARENT hold Debian's
# source of PACKAGE in VERSION, unpacked once into its debian_source_folder
# (which keeps the version in .talvino-source); a PARENT with another
# version is emptied first.
fetch_debian_source() {
  local package=$1 version=$2 parent=$3 src
  src=$(debian_source_folder "$package" "$version" "$parent")
  if [ -f "$src/.talvino-source" ] && [ "$(cat "$src/.talvino-source")" = "$version" ]; then
    return 0
  fi
  local apt=$windows_cache/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
  write_deb_src_lists "$apt/sources.list" "$apt/sources.list.d/debian-src.sources" || {
    echo "no Debian entry found in /etc/apt to derive a deb-src entry from" >&2; return 1; }
  local opts=(
    -o Dir::Etc::SourceList="$apt/sources.list"
    -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists"
    -o Dir::Cache="$apt/cache"
  )
  log "fetching $package $version source"
  apt-get "${opts[@]}" update -qq || return 1
  rm -rf "$parent"
  mkdir -p "$parent"
  (cd "$parent" && apt-get "${opts[@]}" source -qq "$package=$version") || return 1
  [ -d "$src" ] || { echo "$package source did not unpack into $src" >&2; return 1; }
  echo "$version" > "$src/.talvino-source"
}

# fetch_qt_source VERSION: unpacks Debian's qt6-base source of VERSION into
# the cache (once) and sets qt_src to its folder.
fetch_qt_source() {
  qt_src=$(debian_source_folder qt6-base "$1" "$windows_cache/qt6-base-src")
  fetch_debian_source qt6-base "$1" "$windows_cache/qt6-base-src"
}

# qt_stage_ready VERSION STAGE...: true when the prefix holds one of the
# given stages of Qt VERSION.
qt_stage_ready() {
  local version=$1 stage
  shift
  [ -f "$qt_stamp" ] || return 1
  for stage in "$@"; do
    [ "$(cat "$qt_stamp")" = "$stage $version" ] && return 0
  done
  return 1
}

# configure_qt_tree VERSION REPO: the source (fetched and patched) and the
# configured build tree; a tree configured earlier for the same version is
# kept as it is.
configure_qt_tree() {
  local version=$1 repo=$2
  local cache=$windows_cache build=$qt_build prefix=$qt_prefix
  fetch_qt_source "$version"   # sets qt_src

  # DirectWrite 3 is off: with it, Debian's source leaves the windows platform
  # plugin referring to a font database class that QtGui does not export.
  # Without OpenGL the windows platform plugin still refers to the dynamic GL
  # loader; the patch puts those two places behind the opengl feature too.
  # Without Direct2D, Qt 6.8's font database (not 6.4's) keeps a font file
  # loader whose class exists only with Direct2D; its patch puts the loader
  # behind direct2d as well.
  local patches=(no-opengl) name patchfile
  if grep -qs 'unique_ptr<QCustomFontFileLoader>' "$qt_src/src/gui/text/windows/qwindowsfontdatabasebase_p.h"; then
    patches+=(no-direct2d)
  fi
  for name in "${patches[@]}"; do
    patchfile=$repo/cmake/qtbase-mingw-$name.patch
    if patch -p1 -d "$qt_src" --dry-run --forward --silent < "$patchfile" > /dev/null 2>&1; then
      patch -p1 -d "$qt_src" --forward --silent < "$patchfile"
    elif ! patch -p1 -d "$qt_src" --dry-run --reverse --silent < "$patchfile" > /dev/null 2>&1; then
      echo "cannot apply $patchfile to $qt_src" >&2; return 1
    fi
  done

  # Qt 6.8's MIME types for Windows (not 6.4's) are Apache Tika's, which
  # describe no type: the file dialog would call a list "text/csv" where 6.4
  # and Linux say "CSV-Dokument". The machine's freedesktop.org database, with
  # its translations, is built in instead, as 6.4 built in its own copy.
  local tika=$qt_src/src/corelib/mimetypes/3rdparty/tika-mimetypes.xml
  local freedesktop=/usr/share/mime/packages/freedesktop.org.xml
  if [ -f "$tika" ] && ! cmp -s "$freedesktop" "$tika"; then
    cp "$freedesktop" "$tika" || { echo "no $freedesktop (shared-mime-info) for Qt Core" >&2; return 1; }
  fi

  # Qt 6.8 writes a software bill of materials on install, and checks it
  # against the whole install: the core stage's partial install stops there
  # ("Cannot find 'bin/Qt6Core.dll' to compute its checksum"). Older Qt has
  # no such step, and is not given the option.
  local sbom_args=()
  if grep -rqs QT_GENERATE_SBOM "$qt_src/cmake"; then
    sbom_args=(-DQT_GENERATE_SBOM=OFF)
  fi

  if [ -f "$build/.talvino-configured" ] && [ "$(cat "$build/.talvino-configured")" = "$version" ]; then
    # A tree configured before the option was given gets it now, without
    # building anew.
    if [ ${#sbom_args[@]} -gt 0 ] && ! grep -q '^QT_GENERATE_SBOM:BOOL=OFF$' "$build/CMakeCache.txt"; then
      : > "$cache/configure-qt.log"
      run_logged "$cache/configure-qt.log" cmake "${sbom_args[@]}" "$build" || return 1
    fi
    return 0
  fi
  rm -rf "$build"
  # ccache keeps the compiled objects for a later tree (a new Qt version, a
  # cache folder made again).
  local ccache_args=()
  if command -v ccache > /dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
    ccache_args=(-DQT_USE_CCACHE=ON)
  fi
  # Trimmed to what the programs and their tests use: no OpenGL, Vulkan,
  # D-Bus, network, SQL, XML, printing, JPEG or concurrent module.
  : > "$cache/configure-qt.log"
  run_logged "$cache/configure-qt.log" cmake -S "$qt_src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DTALVINO_QT_MINGW_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON "${ccache_args[@]}" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
    -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF \
    -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF "${sbom_args[@]}" || return 1
  echo "$version" > "$build/.talvino-configured"
}

# install_qt_folders FOLDER...: installs what those folders of the tree
# install, without their subfolders (the "core" stage installs Core's and
# Test's parts only; a full install would ask for the rest).
install_qt_folders() {
  local folder
  for folder in "$@"; do
    cmake -DCMAKE_INSTALL_LOCAL_ONLY=ON -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
      -P "$qt_build/$folder/cmake_install.cmake" || return 1
  done
}

# build_qt_stage STAGE REPO: makes the prefix hold STAGE ("core" or "full")
# of Qt for mingw, in Debian's Qt version, unless it holds it already (a
# full Qt serves for "core" too). The tree of the "core" stage goes on into
# "full"; a tree that is gone is configured again (Qt Core is then compiled
# again too, from ccache where it can). The prefix is installed anew, whole.
build_qt_stage() {
  local stage=$1 repo=$2 version started configured finished
  version=$(qt_mingw_version)
  local ready=(full)
  [ "$stage" = core ] && ready=(core full)
  if qt_stage_ready "$version" "${ready[@]}"; then
    log "Qt $version for mingw ($(cut -d' ' -f1 "$qt_stamp") stage) is ready in $qt_prefix"
    return 0
  fi
  mkdir -p "$windows_cache"
  # Folders of earlier layouts: one prefix per stage.
  rm -rf "$windows_cache/qt6-mingw-core" "$windows_cache/qt6-mingw-full" "$windows_cache/build-core"
  started=$(date +%s)
  log "configuring Qt in $qt_build (log: $windows_cache/configure-qt.log)"
  configure_qt_tree "$version" "$repo"
  configured=$(date +%s)
  local targets=()
  [ "$stage" = core ] && targets=(--target Core Test EntryPointImplementation)
  log "configured in $((configured - started)) s; building the $stage stage (log: $windows_cache/build-qt.log)"
  run_logged "$windows_cache/build-qt.log" \
    nice -n "$background_nice" cmake --build "$qt_build" --parallel "$jobs" "${targets[@]}" || return 1
  rm -rf "$qt_prefix"
  : > "$windows_cache/install-qt.log"
  if [ "$stage" = core ]; then
    run_logged "$windows_cache/install-qt.log" install_qt_folders . src src/corelib src/testlib src/entrypoint \
      src/3rdparty src/3rdparty/zlib src/3rdparty/pcre2 || return 1
  else
    run_logged "$windows_cache/install-qt.log" cmake --install "$qt_build" --prefix "$qt_prefix" || return 1
    local plugin
    for plugin in platforms/qwindows.dll platforms/qoffscreen.dll; do
      [ -f "$qt_prefix/plugins/$plugin" ] || { log "missing plugin $plugin"; return 1; }
    done
  fi
  finished=$(date +%s)
  echo "$stage $version" > "$qt_stamp"
  printf '%s qt6-mingw %s %s: configure %d s, build + install %d s\n' "$(date -u +%FT%TZ)" "$stage" "$version" \
    $((configured - started)) $((finished - configured)) >> "$windows_cache/timings.log"
  # Nothing builds on after the full stage.
  [ "$stage" = full ] && rm -rf "$qt_build"
  log "Qt $stage stage for mingw built in $((finished - started)) s ($(du -sh "$qt_prefix" | cut -f1)) into $qt_prefix"
}
