# Cross-building for Linux on another processor with Debian's cross g++
# (g++-<triplet>, such as g++-aarch64-linux-gnu), run on this machine under
# qemu-user (Debian: qemu-user). The preset names the target:
#   SUCET_CROSS_TRIPLET     the compiler's prefix: aarch64-linux-gnu
#   SUCET_CROSS_QEMU        the emulator: qemu-aarch64
#   CMAKE_SYSTEM_PROCESSOR  aarch64
# Statically linked, so that qemu needs none of the target's libraries.
set(CMAKE_SYSTEM_NAME Linux)
# The test compilations that CMake makes load this file again, in projects
# of their own: the target goes with them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SUCET_CROSS_TRIPLET SUCET_CROSS_QEMU)

if(NOT SUCET_CROSS_TRIPLET OR NOT SUCET_CROSS_QEMU)
  message(FATAL_ERROR "linux-cross.cmake: the preset sets SUCET_CROSS_TRIPLET and SUCET_CROSS_QEMU")
endif()

set(CMAKE_CXX_COMPILER ${SUCET_CROSS_TRIPLET}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SUCET_CROSS_QEMU})

set(CMAKE_FIND_ROOT_PATH /usr/${SUCET_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
