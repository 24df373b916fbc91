# zig's C++ compiler as a cross toolchain. zig c++ (clang, with the headers
# and libraries of every target it knows: libc++, macOS's, musl's) builds
# on Linux for macOS without an SDK, and links static musl programs:
#   cmake --preset macos-arm64 | macos-x86-64 | musl | windows-arm64
# (make cross). The target is CMAKE_CXX_COMPILER_TARGET (aarch64-macos,
# x86_64-macos, x86_64-linux-musl, aarch64-windows-gnu) and the system
# CMAKE_SYSTEM_NAME, both from the preset. zig's own archiver: GNU ar's archives do not link into Mach-O.
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig/zig-c++)
set(CMAKE_AR ${CMAKE_CURRENT_LIST_DIR}/zig/zig-ar CACHE FILEPATH "zig's archiver")
set(CMAKE_RANLIB ${CMAKE_CURRENT_LIST_DIR}/zig/zig-ranlib CACHE FILEPATH "zig's ranlib")

# Windows' version resource: LLVM's resource compiler, for the target's
# processor (aarch64-windows-gnu: aarch64-w64-mingw32).
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CMAKE_RC_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig/zig-windres)
  string(REPLACE "-windows-gnu" "-w64-mingw32" sucet_rc_target "${CMAKE_CXX_COMPILER_TARGET}")
  set(CMAKE_RC_FLAGS_INIT "--target=${sucet_rc_target}")
  # Without debug information, zig's linker writes no PDB file beside the
  # program, nor a reference to one into it.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-s")
endif()

# No SDK: zig has the system's headers and libraries itself.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(CMAKE_OSX_SYSROOT "" CACHE PATH "no SDK: zig brings macOS's headers")
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
