# The release's version and date, each from one place: the version from
# project(), its date from the version's entry in CHANGELOG.md, "## X.Y.Z
# (YYYY-MM-DD)". Sets SUCET_RELEASE_DATE and SUCET_SOURCE_DATE_EPOCH (that
# day's midnight UTC: the time that packages stamp on their files where
# SOURCE_DATE_EPOCH is unset, the same from a clone and from the release
# tarball, which has no history), and configures the manual page.

include(${CMAKE_CURRENT_LIST_DIR}/dates.cmake)

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_headings REGEX "^## ")
set(SUCET_RELEASE_DATE "")
foreach(heading IN LISTS release_headings)
  if(heading MATCHES "^## ${PROJECT_VERSION} \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    set(SUCET_RELEASE_DATE "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT SUCET_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" "
                      "for the project's version")
endif()
sucet_days_since_epoch(${SUCET_RELEASE_DATE} release_days)
math(EXPR SUCET_SOURCE_DATE_EPOCH "${release_days} * 86400")

configure_file(${PROJECT_SOURCE_DIR}/doc/sucet.1.in ${PROJECT_BINARY_DIR}/doc/sucet.1 @ONLY)
