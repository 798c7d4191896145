# TagLib, which parses the tags of the CSV, as the target talvino_taglib.
# Linux: the system's, found by pkg-config (taglib.pc of Debian's
# libtag1-dev: 1.13 on Debian 12, 2.x on Debian 13). Windows: the static
# TagLib that scripts/windows-taglib.sh cross-builds from Debian's own source
# into the Windows cache.
add_library(talvino_taglib INTERFACE)
if(WIN32)
  if(NOT DEFINED TALVINO_TAGLIB_MINGW_PREFIX)
    if(DEFINED ENV{TALVINO_WINDOWS_CACHE})
      set(TALVINO_TAGLIB_MINGW_PREFIX "$ENV{TALVINO_WINDOWS_CACHE}/taglib-mingw")
    else()
      set(TALVINO_TAGLIB_MINGW_PREFIX "$ENV{HOME}/.cache/talvino-windows/taglib-mingw")
    endif()
  endif()
  set(TALVINO_TAGLIB_MINGW_PREFIX "${TALVINO_TAGLIB_MINGW_PREFIX}" CACHE PATH "Install prefix of TagLib built for mingw-w64")
  set(taglib_library "${TALVINO_TAGLIB_MINGW_PREFIX}/lib/libtag.a")
  if(NOT EXISTS "${taglib_library}")
    message(FATAL_ERROR "No TagLib for mingw in ${TALVINO_TAGLIB_MINGW_PREFIX} (scripts/setup-windows.sh builds it)")
  endif()
  target_include_directories(talvino_taglib SYSTEM INTERFACE "${TALVINO_TAGLIB_MINGW_PREFIX}/include/taglib")
  target_link_libraries(talvino_taglib INTERFACE "${taglib_library}")
  target_compile_definitions(talvino_taglib INTERFACE TAGLIB_STATIC)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
  message(STATUS "TagLib ${TAGLIB_VERSION}")
  target_link_libraries(talvino_taglib INTERFACE PkgConfig::TAGLIB)
endif()
