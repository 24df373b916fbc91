# The Windows release, made by CPack from the install rules:
#   cpack --preset windows   (or make windows-zip)
# gives build/windows/sucet-<version>-win64.zip: the program, stripped and
# with its version resource, beside a README written for Windows users, the
# manual of the Windows program as plain text and the licence, all three
# with Windows line ends.

set(windows_texts ${PROJECT_BINARY_DIR}/windows)
configure_file(${PROJECT_SOURCE_DIR}/doc/windows/README.txt.in ${windows_texts}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${windows_texts}/LICENSE.txt "${licence}")
# The Windows program's own manual: its console, its keys, its statuses.
configure_file(${PROJECT_SOURCE_DIR}/doc/windows/sucet.txt.in ${windows_texts}/sucet.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${windows_texts}/README.txt ${windows_texts}/LICENSE.txt ${windows_texts}/sucet.txt
        DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME sucet)
set(CPACK_PACKAGE_VERSION ${SUCET_VERSION})
set(CPACK_PACKAGE_FILE_NAME sucet-${SUCET_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
# The program and the two texts at the top of the zip, under one folder.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program windows)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_time.cmake.in
               ${PROJECT_BINARY_DIR}/package_time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package_time.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_permissions.cmake)
include(cmake/source_package.cmake)
include(CPack)
