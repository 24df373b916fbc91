# The Debian package, made by CPack from the install rules:
#   cpack --preset package   (or make deb)
# gives build/package/sucet_<version>-<revision>_<arch>.deb, and from a
# build with debug information (SUCET_DEBUG_INFO) the debug symbols in
# sucet-dbgsym_<version>-<revision>_<arch>.deb. The version is the
# project's, the changelog is CHANGELOG.md's, the dependencies are computed
# from the binary (dpkg-shlibdeps), the binary is stripped, and the manual
# page and changelog are compressed as Debian policy asks. Two builds of
# one release give the same bytes, from a clone or from the release
# tarball, under any umask.

set(SUCET_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the package")
# Whoever builds the package maintains it: a packager's own name and
# address, from DEBFULLNAME and DEBEMAIL as Debian's tools take them, or
# set here. Without them the package names the project, at a documentation
# address (the project has no mailing list): no package for an archive.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(sucet_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(sucet_default_maintainer "sucet developers <sucet@example.org>")
endif()
set(SUCET_PACKAGE_MAINTAINER "${sucet_default_maintainer}" CACHE STRING
    "The package's maintainer, \"Name <address>\" (default: DEBFULLNAME <DEBEMAIL>)")

# Policy wants the manual page and the changelog compressed with gzip -9n
# (no name or time stamp, so that builds are reproducible).
find_program(GZIP gzip REQUIRED)
set(debian_generated ${PROJECT_BINARY_DIR}/debian)
add_custom_command(
  OUTPUT ${debian_generated}/changelog
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DVERSION=${SUCET_DEBIAN_VERSION} -DDEVELOPMENT_DATE=${SUCET_RELEASE_DATE} -DREVISION=${SUCET_DEBIAN_REVISION}
          "-DMAINTAINER=${SUCET_PACKAGE_MAINTAINER}" -DOUTPUT=${debian_generated}/changelog
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
          ${PROJECT_SOURCE_DIR}/cmake/dates.cmake
  COMMENT "Writing the Debian changelog from CHANGELOG.md" VERBATIM)
add_custom_command(
  OUTPUT ${debian_generated}/sucet.1.gz ${debian_generated}/changelog.Debian.gz
  COMMAND ${GZIP} -9nc ${PROJECT_BINARY_DIR}/doc/sucet.1 > ${debian_generated}/sucet.1.gz
  COMMAND ${GZIP} -9nc ${debian_generated}/changelog > ${debian_generated}/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/doc/sucet.1 ${debian_generated}/changelog
  COMMENT "Compressing the manual page and the changelog for the package")
add_custom_target(sucet_debian_files ALL
  DEPENDS ${debian_generated}/sucet.1.gz ${debian_generated}/changelog.Debian.gz)

# Only in the package, whose files live under /usr.
install(FILES ${debian_generated}/sucet.1.gz
        DESTINATION share/man/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${debian_generated}/changelog.Debian.gz ${PROJECT_SOURCE_DIR}/doc/debian/copyright
        DESTINATION share/doc/sucet COMPONENT debian EXCLUDE_FROM_ALL)
# The package is not uploaded to Debian, so its first changelog entry
# closes no bug that asked for it.
install(FILES ${PROJECT_SOURCE_DIR}/doc/debian/lintian-overrides
        DESTINATION share/lintian/overrides RENAME sucet COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sucet)
set(CPACK_PACKAGE_VERSION ${SUCET_DEBIAN_VERSION})
# Under /usr, CPack's default for Debian packages.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGE_CONTACT "${SUCET_PACKAGE_MAINTAINER}")
# The compiler's version notes (.comment) tell a user nothing; with them
# gone the binary holds only what the program needs. Run on the staged
# file, before the package strips it.
find_program(OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
find_program(READELF NAMES ${CMAKE_READELF} readelf REQUIRED)
install(CODE "execute_process(COMMAND \"${OBJCOPY}\" --remove-section .comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sucet\")"
        COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_STRIP_FILES ON)

# The program and the package's own files in the package sucet; not the
# uncompressed manual page that make install puts in place.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_COMPONENT_PROGRAM_GROUP sucet)
set(CPACK_COMPONENT_DEBIAN_GROUP sucet)

# From a build with debug information, its debug symbols in the package
# sucet-dbgsym, where debuggers look for them: under the program's build
# ID in /usr/lib/debug/.build-id. (CPack's own debug package lists its
# file under the build folder's path in its md5sums, and lintian takes it
# for a package without a copyright.)
if(SUCET_DEBUG_INFO)
  set(debug_file ${PROJECT_BINARY_DIR}/debian/sucet.debug)
  add_custom_command(
    OUTPUT ${debug_file}
    COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections $<TARGET_FILE:sucet> ${debug_file}
    DEPENDS sucet
    COMMENT "Taking the program's debug symbols for the -dbgsym package")
  add_custom_target(sucet_debug_file ALL DEPENDS ${debug_file})
  # The build ID from the program itself: readelf on the debug file alone
  # complains of its empty program interpreter.
  install(CODE "
    execute_process(COMMAND \"${READELF}\" --notes \"$<TARGET_FILE:sucet>\" OUTPUT_VARIABLE notes)
    if(NOT notes MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
      message(FATAL_ERROR \"the program has no build ID\")
    endif()
    file(INSTALL \"${debug_file}\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/\${CMAKE_MATCH_1}\"
         RENAME \"\${CMAKE_MATCH_2}.debug\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/doc\")
    file(CREATE_LINK sucet \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/doc/sucet-dbgsym\" SYMBOLIC)"
    COMPONENT dbgsym EXCLUDE_FROM_ALL)
  list(APPEND CPACK_COMPONENTS_ALL dbgsym)
  set(CPACK_COMPONENT_DBGSYM_GROUP symbols)
  set(CPACK_DEBIAN_SYMBOLS_PACKAGE_NAME sucet-dbgsym)
  set(CPACK_DEBIAN_SYMBOLS_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_SYMBOLS_PACKAGE_DEPENDS "sucet (= ${SUCET_DEBIAN_VERSION}-${SUCET_DEBIAN_REVISION})")
  set(CPACK_DEBIAN_SYMBOLS_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_SYMBOLS_DESCRIPTION "debug symbols for sucet
The debug information of the program sucet, found by debuggers under its
build ID, so that a crash of the packaged program can be read.")
endif()

set(CPACK_DEBIAN_SUCET_PACKAGE_NAME sucet)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SUCET_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack indents the lines after the first (the synopsis) as the control
# file wants; an empty line becomes a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "element-wise sum of two integer arrays at the console
sucet asks how many elements two integer arrays have, reads that many
integers for array a and as many for array b, and prints their
element-wise sums on one line, with 32-bit two's-complement wrap-around.
It then waits for one key press, so that the result stays in view.

Its prompts and messages are in Slovak. Bad input is reported on standard
error with a non-zero exit status, and a large input read from a pipe or
a file runs at the speed of the machine.")
# Without SOURCE_DATE_EPOCH, the files' times are the last commit's.
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_time.cmake.in
               ${PROJECT_BINARY_DIR}/package_time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package_time.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_permissions.cmake)
include(cmake/source_package.cmake)
include(CPack)
