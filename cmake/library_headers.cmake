# talvino_library_headers(TARGET [FOLDER FOLDER])
# The headers of the library TARGET, made in src/FOLDER, are included as
# "FOLDER/name.h": by TARGET itself and by what links it, never by a target
# that does not. Each library gets an include root of its own in the build
# tree that holds one link, FOLDER, to its source folder; src/ itself is no
# include root, where every header would be found, linked or not. FOLDER is
# the folder of the calling CMakeLists.txt unless given: a test that builds
# a library's sources itself names that library's folder.
function(talvino_library_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "")
  if(arg_FOLDER)
    set(folder "${arg_FOLDER}")
  else()
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
