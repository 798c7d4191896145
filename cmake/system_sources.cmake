# talvino_system_sources(TARGET CONCEPT... [POSIX_ONLY CONCEPT...])
# A concept that each system does its own way lives in two files:
# CONCEPT_windows.cpp on Windows, CONCEPT_posix.cpp elsewhere. Concepts
# after POSIX_ONLY have no Windows counterpart. On Windows the target also
# gets the shared Win32 helpers (src/platform/windows).
function(talvino_system_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "POSIX_ONLY")
  if(WIN32)
    list(TRANSFORM arg_UNPARSED_ARGUMENTS APPEND _windows.cpp OUTPUT_VARIABLE sources)
    target_link_libraries(${target} PRIVATE talvino_platform_windows)
  else()
    set(concepts ${arg_UNPARSED_ARGUMENTS} ${arg_POSIX_ONLY})
    list(TRANSFORM concepts APPEND _posix.cpp OUTPUT_VARIABLE sources)
  endif()
  target_sources(${target} PRIVATE ${sources})
endfunction()
