# The release's version and date, each from one place: the version from
# project() and CHANGELOG.md (version.cmake: X.Y.Z, or X.Y.Z-dev.N
# between releases), its date from the entry in CHANGELOG.md, "## X.Y.Z
# (YYYY-MM-DD)". Sets SUCET_RELEASE_DATE and SUCET_SOURCE_DATE_EPOCH (that
# day's midnight UTC: the time that packages stamp on their files where
# SOURCE_DATE_EPOCH is unset, the same from a clone and from the release
# tarball, which has no history), and configures the manual page.

include(${CMAKE_CURRENT_LIST_DIR}/dates.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
sucet_days_since_epoch(${SUCET_RELEASE_DATE} release_days)
math(EXPR SUCET_SOURCE_DATE_EPOCH "${release_days} * 86400")

configure_file(${PROJECT_SOURCE_DIR}/doc/sucet.1.in ${PROJECT_BINARY_DIR}/doc/sucet.1 @ONLY)

# The Windows version resource marks a development build as a prerelease.
if(SUCET_DEVELOPMENT)
  set(SUCET_FILE_FLAGS VS_FF_PRERELEASE)
else()
  set(SUCET_FILE_FLAGS 0)
endif()
