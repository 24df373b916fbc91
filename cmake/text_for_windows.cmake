# Writes a text file with Windows line ends (CR LF), for the zip: INPUT, a
# text file, becomes OUTPUT. With MANUAL, INPUT is a manual page, first set
# as plain text by groff, without bold, underlining or overstriking.
#   cmake -DINPUT=... -DOUTPUT=... [-DMANUAL=groff] -P text_for_windows.cmake
if(DEFINED MANUAL)
  execute_process(COMMAND ${MANUAL} -man -Tascii -P-cbou ${INPUT}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not set ${INPUT}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
