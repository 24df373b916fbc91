# The Debian package, made by CPack from the install rules:
#   cpack --config build/release/CPackConfig.cmake   (or make deb)
# gives build/release/sucet_<version>_<arch>.deb. The version is the
# project's, the dependencies are computed from the binary (dpkg-shlibdeps),
# the binary is stripped, and the manual page and changelog are compressed
# as Debian policy asks.

set(SUCET_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the package")

# Policy wants the manual page and the changelog compressed with gzip -9n
# (no name or time stamp, so that builds are reproducible).
find_program(GZIP gzip REQUIRED)
set(debian_generated ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/doc/debian/changelog.in ${debian_generated}/changelog @ONLY)
add_custom_command(
  OUTPUT ${debian_generated}/sucet.1.gz ${debian_generated}/changelog.Debian.gz
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/sucet.1 > ${debian_generated}/sucet.1.gz
  COMMAND ${GZIP} -9nc ${debian_generated}/changelog > ${debian_generated}/changelog.Debian.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/sucet.1 ${debian_generated}/changelog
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
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGE_CONTACT "sucet developers <sucet@example.org>")
set(CPACK_STRIP_FILES ON)
# The program and the package's own files, in one package; not the
# uncompressed manual page that make install puts in place.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_DEBIAN_PACKAGE_NAME sucet)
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
include(CPack)
