# The version a build calls itself, from project(VERSION) and CHANGELOG.md:
#   a release: CHANGELOG.md has the entry "## X.Y.Z (YYYY-MM-DD)" for the
#     project's version X.Y.Z; the version is X.Y.Z, dated that day;
#   between releases: CHANGELOG.md begins with "## Unreleased" and the
#     project's version is the next release's; the build is the Nth
#     development build of it, X.Y.Z-dev.N (X.Y.Z~dev.N for Debian, which
#     sorts it before X.Y.Z and after X.Y.Z~dev.(N-1)), dated as the last
#     release. N counts the commits since the one that cut the last
#     release (the first whose CHANGELOG.md has its entry), from the
#     history; a tarball of make dist carries it in .tarball-version.
#     Where neither tells it, the version is X.Y.Z-dev (X.Y.Z~dev).
# Sets SUCET_VERSION, SUCET_DEBIAN_VERSION, SUCET_RELEASE_DATE and
# SUCET_DEVELOPMENT (TRUE between releases). With -P, prints one of them:
#   cmake -DSOURCE_DIR=. [-DPRINT=debian] -P cmake/version.cmake
# or, with -DPRINT=cut, the commit that cut the release the changelog
# heads with: nothing between releases; "none" where no commit has its
# entry yet (the cut itself, uncommitted); "unknown" where there is no
# whole history (a tarball). This file is the one place that reads the
# changelog's head and finds a release's cut; tools/release_check.sh asks
# it.
if(CMAKE_SCRIPT_MODE_FILE AND NOT PROJECT_VERSION)
  file(STRINGS ${SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(sucet VERSION ")
  string(REGEX MATCH "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" matched "${project_line}")
  set(PROJECT_VERSION ${CMAKE_MATCH_1})
  set(PROJECT_SOURCE_DIR ${SOURCE_DIR})
endif()

# The history, where the source folder is a clone's top (not a tarball
# unpacked inside one) and not shallow: TRUE or FALSE.
function(sucet_history_here out_here)
  set(${out_here} FALSE PARENT_SCOPE)
  find_program(SUCET_GIT git)
  if(SUCET_GIT)
    execute_process(COMMAND ${SUCET_GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                            --is-shallow-repository
                    OUTPUT_VARIABLE answer RESULT_VARIABLE status ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH ${PROJECT_SOURCE_DIR} source_dir)
    if(status EQUAL 0 AND answer STREQUAL "${source_dir}\nfalse")
      set(${out_here} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# The commit that cut the release: the first whose CHANGELOG.md has its
# entry, or empty where none has. Needs the history.
function(sucet_release_cut release out_cut)
  execute_process(COMMAND ${SUCET_GIT} -C ${PROJECT_SOURCE_DIR} log --reverse --format=%H
                          "-S## ${release} (" -- CHANGELOG.md
                  OUTPUT_VARIABLE cuts ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[0-9a-f]+" cut "${cuts}")
  set(${out_cut} "${cut}" PARENT_SCOPE)
endfunction()

# The number of commits since the one that cut the release: from the
# history where it is here; else from .tarball-version, which make dist
# writes; else empty.
function(sucet_commits_since_release release out_count)
  set(count "")
  sucet_history_here(history)
  if(history)
    sucet_release_cut(${release} cut)
    if(cut)
      execute_process(COMMAND ${SUCET_GIT} -C ${PROJECT_SOURCE_DIR} rev-list --count ${cut}..HEAD
                      OUTPUT_VARIABLE count ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(NOT CMAKE_SCRIPT_MODE_FILE AND EXISTS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
      # A new commit configures the build again, and so renames it.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                   ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
    endif()
    set(${out_count} "${count}" PARENT_SCOPE)
    return()
  endif()
  if(EXISTS ${PROJECT_SOURCE_DIR}/.tarball-version)
    file(STRINGS ${PROJECT_SOURCE_DIR}/.tarball-version carried LIMIT_COUNT 1)
    if(carried MATCHES "^${PROJECT_VERSION}-dev\\.([0-9]+)$")
      set(count ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out_count} "${count}" PARENT_SCOPE)
endfunction()

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md sucet_headings REGEX "^## ")
set(SUCET_RELEASE_DATE "")
set(sucet_last_release_date "")
foreach(heading IN LISTS sucet_headings)
  if(heading MATCHES "^## ([0-9.]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    if(CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      set(SUCET_RELEASE_DATE "${CMAKE_MATCH_2}")
    endif()
    if(NOT sucet_last_release_date)
      set(sucet_last_release "${CMAKE_MATCH_1}")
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
  sucet_commits_since_release(${sucet_last_release} sucet_commits)
  if(sucet_commits STREQUAL "")
    set(SUCET_VERSION ${PROJECT_VERSION}-dev)
    set(SUCET_DEBIAN_VERSION ${PROJECT_VERSION}~dev)
  else()
    set(SUCET_VERSION ${PROJECT_VERSION}-dev.${sucet_commits})
    set(SUCET_DEBIAN_VERSION ${PROJECT_VERSION}~dev.${sucet_commits})
  endif()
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
    set(printed "${SUCET_DEBIAN_VERSION}")
  elseif(PRINT STREQUAL "cut")
    set(printed "")
    if(NOT SUCET_DEVELOPMENT)
      sucet_history_here(history)
      if(NOT history)
        set(printed unknown)
      else()
        sucet_release_cut(${SUCET_VERSION} printed)
        if(NOT printed)
          set(printed none)
        endif()
      endif()
    endif()
  else()
    set(printed "${SUCET_VERSION}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${printed}")
endif()
