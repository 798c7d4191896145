#!/usr/bin/env bash
# windows-folder.sh BUILD OUT: the folder handed out for Windows, OUT, and
# OUT.zip, from the programs built in BUILD (scripts/build-windows-window.sh):
# talvino.exe and talvino-liste.exe with every DLL they need (Qt's Core,
# Gui, Widgets, the windows platform plugin and the style plugin, the mingw
# runtime), Qt's German translation with a qt.conf that points Qt to it,
# the licence and TagLib's; stripped.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/lib.sh
. "$repo/scripts/lib.sh"
# shellcheck source=scripts/windows-qt.sh
. "$repo/scripts/windows-qt.sh"
# shellcheck source=scripts/windows-taglib.sh
. "$repo/scripts/windows-taglib.sh"
app_build=$1
out=$(realpath -m "$2")

rm -rf "$out" "$out.zip"
mkdir -p "$out/platforms" "$out/styles"
cp "$app_build/src/ui/talvino.exe" "$app_build/src/cli/talvino-liste.exe" "$out/"
cp "$qt_prefix"/bin/Qt6Core.dll "$qt_prefix"/bin/Qt6Gui.dll "$qt_prefix"/bin/Qt6Widgets.dll "$out/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$out/platforms/"
# The Vista style looks like the system's own controls; from Qt 6.7 on its
# plugin is the modern Windows style's.
for style in qwindowsvistastyle.dll qmodernwindowsstyle.dll; do
  if [ -f "$qt_prefix/plugins/styles/$style" ]; then
    cp "$qt_prefix/plugins/styles/$style" "$out/styles/"
  fi
done
rmdir --ignore-fail-on-non-empty "$out/styles"
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
  cp "$gcc_dir/$dll" "$out/"
done
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/"
cp "$repo/LICENSE" "$out/LICENSE.txt"
# TagLib is linked in statically: its licences (LGPL 2.1 or MPL 1.1) go with it.
cp "$taglib_prefix/share/doc/taglib/COPYING.LGPL" "$out/TagLib-COPYING.LGPL.txt"
cp "$taglib_prefix/share/doc/taglib/COPYING.MPL" "$out/TagLib-COPYING.MPL.txt"
# Qt's own dialogs and questions in German: Qt looks for its translations
# under the prefix that qt.conf names, here the program's own folder.
mkdir -p "$out/translations"
cp /usr/share/qt6/translations/qtbase_de.qm "$out/translations/"
printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' > "$out/qt.conf"

# Smaller: the programs lose all their symbols, the DLLs only their
# debugging information, the safe cut for libraries whose exports must stay.
# The installer check starts the stripped programs.
x86_64-w64-mingw32-strip "$out"/*.exe
x86_64-w64-mingw32-strip --strip-debug "$out"/*.dll "$out"/*/*.dll

# Every DLL the programs and plugins import is either in the folder or one
# Windows has itself.
missing=0
for binary in "$out"/*.exe "$out"/*.dll "$out"/*/*.dll; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
    # api-ms-win-* names are API sets that Windows itself resolves.
    case "${dll,,}" in api-ms-win-*) continue ;; esac
    if [ ! -f "$out/$dll" ] && ! [ -f "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/${dll,,}" ]; then
      log "$(basename "$binary") needs $dll, which is not in the folder"
      missing=1
    fi
  done
done
[ "$missing" = 0 ] || exit 1
(cd "$(dirname "$out")" && python3 -m zipfile -c "$(basename "$out").zip" "$(basename "$out")")
log "ready: $out and $out.zip ($(du -sh "$out.zip" | cut -f1))"
