# talvino_library_headers(TARGET)
# The headers of the library TARGET, made in src/FOLDER, are included as
# "FOLDER/name.h": by TARGET itself and by what links it, never by a target
# that does not. Each library gets an include root of its own in the build
# tree that holds one link, FOLDER, to its source folder; src/ itself is no
# include root, where every header would be found, linked or not.
function(talvino_library_headers target)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
