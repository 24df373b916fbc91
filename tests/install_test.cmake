# Installs a build into a fresh prefix, then checks the installed program
# runs and the manual page is there and well-formed.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPIPE_TESTS=... -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(program "${PREFIX}/bin/sucet")
set(manual "${PREFIX}/share/man/man1/sucet.1")
foreach(installed IN ITEMS "${program}" "${manual}")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# Through the pipe-test harness, which starts the program in a new session
# without a terminal, so the key wait cannot block.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SUCET_TEST_PROGRAM=${program}"
                  "${PIPE_TESTS}" --gtest_brief=1
                  "--gtest_filter=Cases/ProgramOverPipes.GivesExactOutputAndStatus/Example"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program failed:\n${out}")
endif()

find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND "${GROFF}" -man -ww -z "${manual}"
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR warnings)
    message(FATAL_ERROR "the manual page has faults:\n${warnings}")
  endif()
endif()
