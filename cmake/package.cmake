# A Debian package of both programs: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME talvino)
set(CPACK_PACKAGE_VENDOR "Die TALVINO-Autoren")
set(CPACK_PACKAGE_CONTACT "${TALVINO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVINO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MP3 file lists with their ID3v1 tags, in German")
set(CPACK_PACKAGE_DESCRIPTION "TALVINO lists the MP3 files of a folder and shows a file's ID3 version 1
tag (title, artist, album, year, comment). It writes the tags of all listed
files into one semicolon-separated list file for a spreadsheet. The
command talvino-liste writes the same list from the command line. The
interface is German. TALVINO only reads MP3 files; it never writes to one.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TALVINO_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends come from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without Qt's German translation Qt's own dialogs speak English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# dpkg takes a Maintainer only as "Name <address>".
if(NOT TALVINO_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "TALVINO_MAINTAINER must read \"Name <address>\": ${TALVINO_MAINTAINER}")
endif()

include(CPack)
