# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads,
# so std::thread and std::mutex exist) and runs the resulting .exe files,
# tests included, under wine.
#
# Qt for mingw is looked for in TALVINO_QT_MINGW_PREFIX, by default the
# prefix scripts/setup-windows.sh installs into.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

if(NOT DEFINED TALVINO_QT_MINGW_PREFIX)
    if(DEFINED ENV{TALVINO_QT_MINGW_PREFIX})
        set(TALVINO_QT_MINGW_PREFIX "$ENV{TALVINO_QT_MINGW_PREFIX}")
    elseif(DEFINED ENV{TALVINO_WINDOWS_CACHE})
        set(TALVINO_QT_MINGW_PREFIX "$ENV{TALVINO_WINDOWS_CACHE}/qt6-mingw")
    else()
        set(TALVINO_QT_MINGW_PREFIX "$ENV{HOME}/.cache/talvino-windows/qt6-mingw")
    endif()
endif()
set(TALVINO_QT_MINGW_PREFIX "${TALVINO_QT_MINGW_PREFIX}" CACHE PATH
    "Install prefix of Qt built for mingw-w64")

# Headers and libraries come from the mingw sysroot and the mingw Qt only;
# programs (moc, rcc, uic) come from the build machine.
set(CMAKE_FIND_ROOT_PATH "${TALVINO_QT_MINGW_PREFIX}" /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A cross-built Qt takes its code generators from the host's Qt. Debian keeps
# that Qt's CMake packages in a multiarch folder, which a cross build does not
# search on its own.
if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Prefix of the host Qt that provides moc, rcc and uic")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
    file(GLOB _talvino_host_info "${QT_HOST_PATH}/lib/*/cmake/Qt6HostInfo")
    if(_talvino_host_info)
        list(GET _talvino_host_info 0 _talvino_host_info)
        get_filename_component(_talvino_host_cmake_dir "${_talvino_host_info}" DIRECTORY)
        set(QT_HOST_PATH_CMAKE_DIR "${_talvino_host_cmake_dir}" CACHE PATH
            "Folder of the host Qt's CMake packages")
    endif()
endif()

# Wine's debug channels otherwise print fixme lines into every test's output.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env;WINEDEBUG=-all;wine)
