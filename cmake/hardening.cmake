# Debian's hardening, as dpkg-buildflags gives it, for every optimised build
# on Linux (Release, RelWithDebInfo, MinSizeRel): the stack protector,
# _FORTIFY_SOURCE, stack clash and control-flow protection, a position
# independent executable, and the relocations read-only after loading
# (RELRO) with every symbol bound at start (BIND_NOW). So the Release build
# of docs/building.md and the package made from it pass hardening-check.
#
# A distribution's own CXXFLAGS and LDFLAGS come first: where they already
# choose a protection (on or off), it is left to them. Debug builds stay as
# they are (_FORTIFY_SOURCE needs optimisation), and so do the sanitizer
# builds, whose run-time checks _FORTIFY_SOURCE's checked functions would
# bypass. The Windows build takes none of it.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR TALVINO_SANITIZE)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(_talvino_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
set(_talvino_user_cxx "${CMAKE_CXX_FLAGS}")
foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
  string(APPEND _talvino_user_cxx " ${CMAKE_CXX_FLAGS_${config}}")
endforeach()
set(_talvino_user_ld "${CMAKE_EXE_LINKER_FLAGS}")
foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
  string(APPEND _talvino_user_ld " ${CMAKE_EXE_LINKER_FLAGS_${config}}")
endforeach()

# talvino_harden_compile(FLAG PATTERN): FLAG unless the user's flags match
# PATTERN or the compiler does not know FLAG.
function(talvino_harden_compile flag pattern)
  if(_talvino_user_cxx MATCHES "${pattern}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "TALVINO_HAS${flag}" var)
  # -Wformat (in -Wall) is there for -Werror=format-security to mean anything.
  set(CMAKE_REQUIRED_FLAGS -Wformat)
  check_cxx_compiler_flag("${flag}" ${var})
  if(${var})
    add_compile_options("$<${_talvino_optimised}:${flag}>")
  endif()
endfunction()

talvino_harden_compile(-fstack-protector-strong "-f(no-)?stack-protector")
talvino_harden_compile(-fstack-clash-protection "-f(no-)?stack-clash-protection")
talvino_harden_compile(-fcf-protection "-f(no-)?cf-protection")
talvino_harden_compile(-Werror=format-security "format-security")

# _FORTIFY_SOURCE at the level dpkg-buildflags gives on Debian (2), unless
# the user's flags set it or the compiler defines it itself (as some
# distributions' compilers do when optimising): defining it twice would be a
# warning, an error with TALVINO_WERROR. An optimised build whose flags
# switch optimisation off (-O0) gets none, as glibc would warn there too.
if(NOT _talvino_user_cxx MATCHES "_FORTIFY_SOURCE")
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles("
    #ifdef _FORTIFY_SOURCE
    #error the compiler defines _FORTIFY_SOURCE
    #endif
    int main() { return 0; }" TALVINO_COMPILER_LEAVES_FORTIFY)
  unset(CMAKE_REQUIRED_FLAGS)
  if(TALVINO_COMPILER_LEAVES_FORTIFY)
    foreach(config Release RelWithDebInfo MinSizeRel)
      string(TOUPPER ${config} upper)
      if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}" MATCHES "-O0")
        add_compile_definitions("$<$<CONFIG:${config}>:_FORTIFY_SOURCE=2>")
      endif()
    endforeach()
  endif()
endif()

# A position independent executable: Debian's compiler makes one by
# default, this makes it so with any other as well.
check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# talvino_harden_link(FLAG PATTERN): as talvino_harden_compile, for the
# linker.
function(talvino_harden_link flag pattern)
  if(_talvino_user_ld MATCHES "${pattern}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "TALVINO_LINKER_HAS${flag}" var)
  check_linker_flag(CXX "${flag}" ${var})
  if(${var})
    add_link_options("$<${_talvino_optimised}:${flag}>")
  endif()
endfunction()

talvino_harden_link(-Wl,-z,relro "-z,?(no)?relro")
talvino_harden_link(-Wl,-z,now "-z,?(now|lazy)")
