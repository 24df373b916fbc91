# The release's version and date, each from one place: the version from
# project(), its date from the version's entry in CHANGELOG.md, "## X.Y.Z
# (YYYY-MM-DD)". Sets SUCET_RELEASE_DATE, SUCET_RELEASE_DATE_RFC2822 (as
# Debian's changelog writes it) and SUCET_SOURCE_DATE_EPOCH (the time that
# packages stamp on their files where SOURCE_DATE_EPOCH is unset: the last
# commit's, or else the release date's), and configures the manual page.

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_headings REGEX "^## ")
set(SUCET_RELEASE_DATE "")
foreach(heading IN LISTS release_headings)
  if(heading MATCHES "^## ${PROJECT_VERSION} \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(SUCET_RELEASE_DATE "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
    set(year ${CMAKE_MATCH_1})
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
  endif()
endforeach()
if(NOT SUCET_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" "
                      "for the project's version")
endif()

# Days since 1970-01-01 of the date (days_from_civil in Howard Hinnant's
# "chrono-compatible low-level date algorithms"): years counted from March.
if(month LESS_EQUAL 2)
  math(EXPR shifted_year "${year} - 1")
  math(EXPR shifted_month "${month} + 9")
else()
  set(shifted_year ${year})
  math(EXPR shifted_month "${month} - 3")
endif()
math(EXPR era "${shifted_year} / 400")
math(EXPR year_of_era "${shifted_year} - ${era} * 400")
math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR weekday "(${days} + 4) % 7") # 1970-01-01 was a Thursday
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET weekday_names ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
set(SUCET_RELEASE_DATE_RFC2822 "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000")

set(SUCET_SOURCE_DATE_EPOCH "")
find_package(Git QUIET)
if(Git_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE SUCET_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0)
    set(SUCET_SOURCE_DATE_EPOCH "")
  endif()
endif()
if(NOT SUCET_SOURCE_DATE_EPOCH)
  math(EXPR SUCET_SOURCE_DATE_EPOCH "${days} * 86400")
endif()

configure_file(${PROJECT_SOURCE_DIR}/doc/sucet.1.in ${PROJECT_BINARY_DIR}/doc/sucet.1 @ONLY)
