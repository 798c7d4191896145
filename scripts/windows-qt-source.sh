# Sourced by setup-windows.sh and build-windows-window.sh.
# fetch_qt_source CACHE VERSION: unpacks Debian's qt6-base source of VERSION
# into CACHE/qt6-base-src (once) and sets qt_src to its folder.
#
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

fetch_qt_source() {
  local cache=$1 version=$2
  local upstream=${version#*:}
  upstream=${upstream%-*}
  qt_src=$cache/qt6-base-src/qt6-base-$upstream
  if [ -f "$qt_src/.talvino-source" ] && [ "$(cat "$qt_src/.talvino-source")" = "$version" ]; then
    return 0
  fi
  local apt=$cache/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
  write_deb_src_lists "$apt/sources.list" "$apt/sources.list.d/debian-src.sources" || {
    echo "no Debian entry found in /etc/apt to derive a deb-src entry from" >&2; return 1; }
  local opts=(
    -o Dir::Etc::SourceList="$apt/sources.list"
    -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists"
    -o Dir::Cache="$apt/cache"
  )
  echo "[qt-source] fetching qt6-base $version source"
  apt-get "${opts[@]}" update -qq
  rm -rf "$cache/qt6-base-src"
  mkdir -p "$cache/qt6-base-src"
  (cd "$cache/qt6-base-src" && apt-get "${opts[@]}" source -qq "qt6-base=$version")
  [ -d "$qt_src" ] || { echo "qt6-base source did not unpack into $qt_src" >&2; return 1; }
  echo "$version" > "$qt_src/.talvino-source"
}
