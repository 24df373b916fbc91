# The Windows release, made by CPack from the install rules:
#   cpack --preset windows   (or make windows-zip)
# gives build/windows/sucet-<version>-win64.zip: the program, stripped and
# with its version resource, beside a README written for Windows users, the
# manual page set as plain text (Windows has no reader for the page
# itself) and the licence, all three with Windows line ends.

set(windows_texts ${PROJECT_BINARY_DIR}/windows)
configure_file(${PROJECT_SOURCE_DIR}/doc/windows/README.txt.in ${windows_texts}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${windows_texts}/LICENSE.txt "${licence}")
find_program(GROFF groff REQUIRED)
add_custom_command(
  OUTPUT ${windows_texts}/sucet.txt
  COMMAND ${CMAKE_COMMAND} -DMANUAL=${GROFF} -DINPUT=${PROJECT_BINARY_DIR}/doc/sucet.1
          -DOUTPUT=${windows_texts}/sucet.txt -P ${PROJECT_SOURCE_DIR}/cmake/text_for_windows.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/doc/sucet.1 ${PROJECT_SOURCE_DIR}/cmake/text_for_windows.cmake
  COMMENT "Setting the manual page as plain text for Windows" VERBATIM)
add_custom_target(sucet_windows_texts ALL DEPENDS ${windows_texts}/sucet.txt)
install(FILES ${windows_texts}/README.txt ${windows_texts}/LICENSE.txt ${windows_texts}/sucet.txt
        DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME sucet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME sucet-${PROJECT_VERSION}-win64)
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
