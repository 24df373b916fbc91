# Writes the Debian changelog from CHANGELOG.md: one entry for each release
# there, newest first, with its version, its items and its date.
#   cmake -DCHANGELOG=CHANGELOG.md -DVERSION=X.Y.Z -DREVISION=1
#         -DMAINTAINER="Name <address>" -DOUTPUT=changelog -P debian_changelog.cmake
# A release's heading is "## X.Y.Z (YYYY-MM-DD)"; what follows it, up to
# the next heading, is its text: paragraphs and "- " items, each becoming
# one "  * " item (a paragraph's lines joined into one). The project's own
# version, VERSION, takes the package's Debian revision REVISION; earlier
# releases were revision 1. Each entry is dated at midnight UTC of its day.
# The Debian changelog is for the people who run the program: an entry's
# part under a "### " heading (CHANGELOG.md's "For developers and
# packagers") is left out, and so is an item that begins "On Windows" or
# "On macOS", which concerns only that system; Markdown's backticks are
# dropped.
# A development build's VERSION (X.Y.Z~dev.N, or X.Y.Z~dev) is the "## Unreleased" entry's,
# dated a second past DEVELOPMENT_DATE's midnight (the last release's day).

# Or, for the project itself, from its folder, which gives the rest as
# version.cmake finds it (the Debian version, the last release's date):
#   cmake -DSOURCE_DIR=. -DMAINTAINER="Name <address>" -DOUTPUT=changelog -P debian_changelog.cmake
if(DEFINED SOURCE_DIR AND NOT DEFINED VERSION)
  include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
  set(CHANGELOG ${SOURCE_DIR}/CHANGELOG.md)
  set(VERSION ${SUCET_DEBIAN_VERSION})
  set(DEVELOPMENT_DATE ${SUCET_RELEASE_DATE})
  set(REVISION 1)
endif()
foreach(variable CHANGELOG VERSION REVISION MAINTAINER OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "debian_changelog.cmake needs -D${variable}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/dates.cmake)

file(STRINGS ${CHANGELOG} lines)
set(entries "")
set(version "")
set(item "")
set(items "")

# Ends the item being gathered, wrapped as the Debian changelog wants: no
# line longer than 80 characters, the first after "  * ", the rest after
# four blanks.
macro(end_item)
  if(NOT item STREQUAL "")
    string(REPLACE "`" "" item "${item}")
    string(REGEX REPLACE "  +" " " item "${item}")
    string(STRIP "${item}" item)
    # Split at blanks into a list, whose own separator is the semicolon:
    # the item's semicolons are kept apart meanwhile.
    string(REPLACE ";" "<semicolon>" item "${item}")
    string(REPLACE " " ";" item_words "${item}")
    set(wrapped "  *")
    foreach(item_word IN LISTS item_words)
      string(REPLACE "<semicolon>" ";" item_word "${item_word}")
      string(LENGTH "${wrapped} ${item_word}" length)
      if(length GREATER 78 AND NOT wrapped MATCHES "^ +\\*?$")
        string(APPEND items "${wrapped}\n")
        set(wrapped "   ")
      endif()
      string(APPEND wrapped " ${item_word}")
    endforeach()
    string(APPEND items "${wrapped}\n")
    set(item "")
  endif()
endmacro()

macro(end_entry)
  end_item()
  if(NOT version STREQUAL "" AND items STREQUAL "")
    # An entry only for developers and packagers: Debian's tools want an
    # item all the same.
    set(item "No change for those who run the program; the upstream changelog says what changed for developers and packagers.")
    end_item()
  endif()
  if(NOT version STREQUAL "")
    if(version STREQUAL VERSION)
      set(revision ${REVISION})
    else()
      set(revision 1)
    endif()
    sucet_rfc2822_date(${date} rfc2822)
    # Each entry newer than the one below it, as Debian's tools want: an
    # entry dated the same day as older ones comes a second past each of
    # them (a development build's, dated as the last release, among
    # them), the same whenever the package is built.
    math(EXPR entry_index "${entry_index} + 1")
    set(same_day_below 0)
    set(below_index 0)
    foreach(below_date IN LISTS entry_dates)
      if(below_index GREATER entry_index AND below_date STREQUAL date)
        math(EXPR same_day_below "${same_day_below} + 1")
      endif()
      math(EXPR below_index "${below_index} + 1")
    endforeach()
    if(same_day_below GREATER 59)
      message(FATAL_ERROR "more than 60 entries on ${date}")
    endif()
    string(LENGTH "${same_day_below}" digits)
    if(digits EQUAL 1)
      set(same_day_below "0${same_day_below}")
    endif()
    string(REPLACE " 00:00:00 " " 00:00:${same_day_below} " rfc2822 "${rfc2822}")
    string(APPEND entries "sucet (${version}-${revision}) unstable; urgency=medium\n\n"
                          "${items}\n -- ${MAINTAINER}  ${rfc2822}\n\n")
    set(items "")
  endif()
endmacro()

# Every entry's date, newest first, for the order of entries of one day.
set(entry_dates "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## [0-9]+\\.[0-9]+\\.[0-9]+ \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    list(APPEND entry_dates ${CMAKE_MATCH_1})
  elseif(line STREQUAL "## Unreleased" AND VERSION MATCHES "~dev(\\.[0-9]+)?$")
    list(APPEND entry_dates ${DEVELOPMENT_DATE})
  endif()
endforeach()
set(entry_index -1)

set(seen_version FALSE)
set(for_developers FALSE)
set(skipping_item FALSE)
foreach(line IN LISTS lines)
  set(next_version "")
  if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    set(next_version ${CMAKE_MATCH_1})
    set(next_date ${CMAKE_MATCH_2})
  elseif(line STREQUAL "## Unreleased" AND VERSION MATCHES "~dev(\\.[0-9]+)?$")
    set(next_version ${VERSION})
    set(next_date ${DEVELOPMENT_DATE})
  endif()
  if(next_version)
    end_entry()
    set(version ${next_version})
    set(date ${next_date})
    set(for_developers FALSE)
    if(version STREQUAL VERSION)
      set(seen_version TRUE)
    endif()
  elseif(version STREQUAL "")
    # The file's own introduction, before the first release.
  elseif(line MATCHES "^### ")
    end_item()
    set(for_developers TRUE)
  elseif(for_developers)
    # Not for the Debian changelog.
  elseif(line MATCHES "^- On (Windows|macOS)[, ]")
    # What concerns only another system: no Debian user sees it.
    end_item()
    set(skipping_item TRUE)
  elseif(line MATCHES "^- (.*)$")
    set(item_start "${CMAKE_MATCH_1}")
    end_item()
    set(skipping_item FALSE)
    set(item "${item_start}")
  elseif(skipping_item AND NOT line MATCHES "^[ \t]*$")
    # The rest of an item left out.
  elseif(line MATCHES "^[ \t]*$")
    end_item()
    set(skipping_item FALSE)
  else()
    string(APPEND item " ${line}")
  endif()
endforeach()
end_entry()

if(NOT seen_version)
  message(FATAL_ERROR "${CHANGELOG} has no entry \"## ${VERSION} (YYYY-MM-DD)\"")
endif()
string(REGEX REPLACE "\n\n$" "\n" entries "${entries}")
file(WRITE ${OUTPUT} "${entries}")
