# The version a build calls itself, from project(VERSION) and CHANGELOG.md:
#   a release: CHANGELOG.md has the entry "## X.Y.Z (YYYY-MM-DD)" for the
#     project's version X.Y.Z; the version is X.Y.Z, dated that day;
#   between releases: CHANGELOG.md begins with "## Unreleased" and the
#     project's version is the next release's; the build is a development
#     build of it, X.Y.Z+dev (X.Y.Z~dev for Debian, which sorts it before
#     X.Y.Z), dated as the last release.
# Sets SUCET_VERSION, SUCET_DEBIAN_VERSION, SUCET_RELEASE_DATE and
# SUCET_DEVELOPMENT (TRUE between releases). With -P, prints one of them:
#   cmake -DSOURCE_DIR=. [-DPRINT=debian] -P cmake/version.cmake
if(CMAKE_SCRIPT_MODE_FILE AND NOT PROJECT_VERSION)
  file(STRINGS ${SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(sucet VERSION ")
  string(REGEX MATCH "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" matched "${project_line}")
  set(PROJECT_VERSION ${CMAKE_MATCH_1})
  set(PROJECT_SOURCE_DIR ${SOURCE_DIR})
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md sucet_headings REGEX "^## ")
set(SUCET_RELEASE_DATE "")
set(sucet_last_release_date "")
foreach(heading IN LISTS sucet_headings)
  if(heading MATCHES "^## ([0-9.]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    if(CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      set(SUCET_RELEASE_DATE "${CMAKE_MATCH_2}")
    endif()
    if(NOT sucet_last_release_date)
      set(sucet_last_release_date "${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()
list(GET sucet_headings 0 sucet_first_heading)
if(sucet_first_heading STREQUAL "## Unreleased")
  if(SUCET_RELEASE_DATE)
    message(FATAL_ERROR "CHANGELOG.md has changes since ${PROJECT_VERSION}, which is released: "
                        "project(VERSION) names the next release")
  endif()
  if(NOT sucet_last_release_date)
    message(FATAL_ERROR "CHANGELOG.md has no release before \"## Unreleased\"")
  endif()
  set(SUCET_DEVELOPMENT TRUE)
  set(SUCET_VERSION ${PROJECT_VERSION}+dev)
  set(SUCET_DEBIAN_VERSION ${PROJECT_VERSION}~dev)
  set(SUCET_RELEASE_DATE ${sucet_last_release_date})
elseif(SUCET_RELEASE_DATE AND sucet_first_heading MATCHES "^## ${PROJECT_VERSION} ")
  set(SUCET_DEVELOPMENT FALSE)
  set(SUCET_VERSION ${PROJECT_VERSION})
  set(SUCET_DEBIAN_VERSION ${PROJECT_VERSION})
else()
  message(FATAL_ERROR "CHANGELOG.md begins with neither \"## Unreleased\" nor the entry "
                      "\"## ${PROJECT_VERSION} (YYYY-MM-DD)\" of the project's version")
endif()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(PRINT STREQUAL "debian")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${SUCET_DEBIAN_VERSION}")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${SUCET_VERSION}")
  endif()
endif()
