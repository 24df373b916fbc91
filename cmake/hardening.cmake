# Hardening as Debian's dpkg-buildflags gives it with hardening=+all, for
# every build that is not for Windows, each flag only where the compiler or
# the linker takes it: the stack protector, checked format strings, stack
# clash protection, control-flow protection, fortified library calls,
# position-independent code, and on ELF systems relocations read-only and
# bound at start. The packager's own flags come first and win: a
# _FORTIFY_SOURCE of theirs (or their compiler's) is left as it is, and
# whether the program is linked as a PIE, a static PIE or neither is up to
# the toolchain's default and their LDFLAGS.

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# -Werror=format-security is tried with -Wformat, without which it is an
# error of its own. clang takes a flag it ignores for the target with a
# warning only (-fstack-clash-protection for macOS): that counts as not
# taken.
set(CMAKE_REQUIRED_FLAGS -Wformat)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  string(APPEND CMAKE_REQUIRED_FLAGS " -Werror=unused-command-line-argument")
endif()
foreach(flag IN ITEMS -fstack-protector-strong -Wformat -Werror=format-security
                      -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "SUCET_CXX_TAKES${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    add_compile_options(${flag})
  endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)

# Fortification needs the optimiser, so not in Debug builds.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "_FORTIFY_SOURCE")
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles("
#ifdef _FORTIFY_SOURCE
#error the compiler fortifies already
#endif
int main() { return 0; }" SUCET_COMPILER_LEAVES_FORTIFY_SOURCE)
  unset(CMAKE_REQUIRED_FLAGS)
  if(SUCET_COMPILER_LEAVES_FORTIFY_SOURCE)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()

# Position-independent code for every target; CMake adds no -pie of its
# own (check_pie_supported is not called), so the link is the toolchain's
# and the packager's.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# -z is an ELF linker's option; Apple's linker rejects it.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  foreach(flag IN ITEMS relro now)
    check_linker_flag(CXX "LINKER:-z,${flag}" SUCET_LINKER_TAKES_Z_${flag})
    if(SUCET_LINKER_TAKES_Z_${flag})
      add_link_options("LINKER:-z,${flag}")
    endif()
  endforeach()
endif()
