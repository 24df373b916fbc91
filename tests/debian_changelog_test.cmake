# The Debian changelog of a release after the first, written from its
# CHANGELOG.md as the package build writes it: the new release's entry
# first, as version-revision, with its own items, wrapped, and its date
# (one in February, whose day is the hardest to count); the earlier
# releases after it, as revision 1. And a development build's.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P debian_changelog_test.cmake
file(MAKE_DIRECTORY ${WORK_DIR})

# Writes OUTPUT from CHANGELOG for VERSION and REVISION, as the package
# build does (extra: more -D arguments); its status in out_status.
function(write_changelog changelog version revision output out_status)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${changelog} -DVERSION=${version} -DREVISION=${revision}
            ${ARGN} "-DMAINTAINER=A Packager <packager@example.org>" -DOUTPUT=${output}
            -P ${SOURCE_DIR}/cmake/debian_changelog.cmake
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(${out_status} ${status} PARENT_SCOPE)
endfunction()

# Fails unless the file written holds exactly the expected text.
function(expect_written path expected what)
  file(READ ${path} written)
  if(NOT written STREQUAL expected)
    message(FATAL_ERROR "${what} differs:\n${written}\nexpected:\n${expected}")
  endif()
endfunction()
file(WRITE ${WORK_DIR}/CHANGELOG.md "# Changes

Each release has an entry here.

## 1.0.2 (2027-02-01)

- A continued line
that is not indented still belongs to its item.

## 1.0.1 (2027-01-05)

Mends a crash.

- The key wait no longer spins where poll refuses terminals; it sleeps in select or in ticks instead, on every system.
- Builds for macOS;
  the musl build is static.

## 1.0.0 (2026-12-21)

The first release.
")
write_changelog(${WORK_DIR}/CHANGELOG.md 1.0.2 2 ${WORK_DIR}/changelog status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the changelog was not written")
endif()
expect_written(${WORK_DIR}/changelog "sucet (1.0.2-2) unstable; urgency=medium

  * A continued line that is not indented still belongs to its item.

 -- A Packager <packager@example.org>  Mon, 1 Feb 2027 00:00:00 +0000

sucet (1.0.1-1) unstable; urgency=medium

  * Mends a crash.
  * The key wait no longer spins where poll refuses terminals; it sleeps in
    select or in ticks instead, on every system.
  * Builds for macOS; the musl build is static.

 -- A Packager <packager@example.org>  Tue, 5 Jan 2027 00:00:00 +0000

sucet (1.0.0-1) unstable; urgency=medium

  * The first release.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:00 +0000
" "the changelog")

# A version without its entry is an error, not an empty changelog.
write_changelog(${WORK_DIR}/CHANGELOG.md 1.0.3 1 ${WORK_DIR}/changelog-1.0.3 status)
if(status EQUAL 0)
  message(FATAL_ERROR "a changelog was written for a version with no entry")
endif()

# Between releases: the Unreleased entry as the development version, a
# second after the last release's midnight, so that it is the newer.
# Each entry's part for developers and packagers is left out, and so are
# Markdown's backticks.
file(WRITE ${WORK_DIR}/CHANGELOG-unreleased.md "# Changes

## Unreleased

- Faster, and `abort()` leaves the terminal as it was.

### For developers and packagers

- The kernels read with `vpcompressb`.

## 1.0.0 (2026-12-21)

The first release.

### For developers and packagers

- CTest runs the tests.
")
write_changelog(${WORK_DIR}/CHANGELOG-unreleased.md 1.0.1~dev.7 1 ${WORK_DIR}/changelog-dev status
                -DDEVELOPMENT_DATE=2026-12-21)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the development changelog was not written")
endif()
expect_written(${WORK_DIR}/changelog-dev "sucet (1.0.1~dev.7-1) unstable; urgency=medium

  * Faster, and abort() leaves the terminal as it was.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:01 +0000

sucet (1.0.0-1) unstable; urgency=medium

  * The first release.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:00 +0000
" "the development changelog")

# Two releases on one day, and a development build after them: each entry
# a second past the one below it, so that the newest is the newest.
file(WRITE ${WORK_DIR}/CHANGELOG-same-day.md "# Changes

## Unreleased

- Next.

## 1.0.1 (2026-12-21)

- Mended.

## 1.0.0 (2026-12-21)

The first release.
")
write_changelog(${WORK_DIR}/CHANGELOG-same-day.md 1.0.2~dev.3 1 ${WORK_DIR}/changelog-same-day
                status -DDEVELOPMENT_DATE=2026-12-21)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the same day's changelog was not written")
endif()
expect_written(${WORK_DIR}/changelog-same-day "sucet (1.0.2~dev.3-1) unstable; urgency=medium

  * Next.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:02 +0000

sucet (1.0.1-1) unstable; urgency=medium

  * Mended.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:01 +0000

sucet (1.0.0-1) unstable; urgency=medium

  * The first release.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:00 +0000
" "the changelog of two releases on one day")

# An entry with nothing for those who run the program still has an item,
# as Debian's tools want.
file(WRITE ${WORK_DIR}/CHANGELOG-developers-only.md "# Changes

## Unreleased

### For developers and packagers

- The tools state each rule once.

## 1.0.0 (2026-12-21)

The first release.
")
write_changelog(${WORK_DIR}/CHANGELOG-developers-only.md 1.0.1~dev.2 1
                ${WORK_DIR}/changelog-developers-only status -DDEVELOPMENT_DATE=2026-12-21)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the developers' changelog was not written")
endif()
expect_written(${WORK_DIR}/changelog-developers-only "sucet (1.0.1~dev.2-1) unstable; urgency=medium

  * No change for those who run the program; the upstream changelog says what
    changed for developers and packagers.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:01 +0000

sucet (1.0.0-1) unstable; urgency=medium

  * The first release.

 -- A Packager <packager@example.org>  Mon, 21 Dec 2026 00:00:00 +0000
" "the changelog of an entry only for developers")

# The project's own changelog, as its package has it: for the people who
# run the program, in plain words. Its rule of writing: no Markdown, and
# none of the names that only developers and packagers meet.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DPRINT=debian
                        -P ${SOURCE_DIR}/cmake/version.cmake
                OUTPUT_VARIABLE project_version OUTPUT_STRIP_TRAILING_WHITESPACE)
write_changelog(${SOURCE_DIR}/CHANGELOG.md ${project_version} 1 ${WORK_DIR}/changelog-project status
                -DDEVELOPMENT_DATE=2026-12-25)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the project's changelog was not written")
endif()
file(READ ${WORK_DIR}/changelog-project written)
foreach(developers_word "`" "\\*\\*" "SSE" "NEON" "cpuid" "CTest" "CMake" "BUILD_TESTING"
        "zip" "kernel" "lintian" "qemu" "preset")
  if(written MATCHES "${developers_word}")
    message(FATAL_ERROR "the Debian changelog has \"${developers_word}\":\n${written}")
  endif()
endforeach()
