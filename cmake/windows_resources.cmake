# The program icon, manifest and version information of a Windows .exe: a
# resource script made from talvino.rc.in, compiled by windres as CMake's RC
# language.
# description: the file description Explorer shows (plain ASCII).
function(talvino_add_windows_resources target description)
  set(TALVINO_RC_NAME "${target}")
  set(TALVINO_RC_FILE "${target}.exe")
  set(TALVINO_RC_DESCRIPTION "${description}")
  set(TALVINO_RC_ICON "${PROJECT_SOURCE_DIR}/art/talvino.ico")
  set(TALVINO_RC_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/talvino.manifest")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/talvino.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  # A new icon or manifest rebuilds the resources.
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${TALVINO_RC_ICON};${TALVINO_RC_MANIFEST}")
endfunction()
