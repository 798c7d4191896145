# Runs the Windows tests under wine. One wineserver lives for the whole run
# (a fixture starts and ends it), so each test starts in a fraction of a
# second; its prefix is kept in the Windows cache folder.
set(TALVINO_WINDOWS_CACHE "$ENV{TALVINO_WINDOWS_CACHE}" CACHE PATH "Cache of the Windows build (mingw Qt, wine prefix)")
if(NOT TALVINO_WINDOWS_CACHE)
  set(TALVINO_WINDOWS_CACHE "$ENV{HOME}/.cache/talvino-windows" CACHE PATH "" FORCE)
endif()
set(wine_prefix "${TALVINO_WINDOWS_CACHE}/wineprefix")
set(wine_log "${CMAKE_BINARY_DIR}/wineserver.log")

# Where wine finds the DLLs: Qt's, and the mingw runtime's (libstdc++ lies
# beside libgcc, in a folder named after the compiler's version).
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET libgcc PARENT_PATH gcc_runtime_dir)
set(dll_dirs "${TALVINO_QT_MINGW_PREFIX}/bin" "${gcc_runtime_dir}" /usr/x86_64-w64-mingw32/lib)
list(TRANSFORM dll_dirs REPLACE "/" "\\\\")
list(TRANSFORM dll_dirs PREPEND "Z:")
# "\\;" survives as one entry of the ENVIRONMENT list.
list(JOIN dll_dirs "\\;" wine_path)

# Wine passes no variable whose name starts with QT_; WINEQT_X arrives as
# QT_X. Without the stderr logging Qt Test writes to the debugger output.
# Qt's offscreen platform on Windows reads its fonts from a folder.
list(APPEND TALVINO_TEST_ENV
  "WINEPREFIX=${wine_prefix}" "WINEDEBUG=-all" "WINEPATH=${wine_path}"
  "WINEQT_FORCE_STDERR_LOGGING=1" "WINEQT_QPA_PLATFORM=offscreen"
  "WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu")
# Console programs need no display; wine would open windows on one.
set(TALVINO_TEST_ENV_MODIFICATION "DISPLAY=unset:")
set(TALVINO_TEST_FIXTURE wine)

# Output goes to a file: wine's services would otherwise keep CTest's pipe open.
add_test(NAME wine_start COMMAND sh -c
  "mkdir -p '${wine_prefix}' && wineserver -p >> '${wine_log}' 2>&1 && wineboot -i >> '${wine_log}' 2>&1")
add_test(NAME wine_stop COMMAND sh -c "wineserver -k >> '${wine_log}' 2>&1; true")
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${TALVINO_TEST_ENV}"
                     ENVIRONMENT_MODIFICATION "${TALVINO_TEST_ENV_MODIFICATION}" TIMEOUT 180)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${TALVINO_TEST_ENV}")
