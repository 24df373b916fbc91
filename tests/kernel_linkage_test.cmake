# The number kernels share no code or data by name: every function and
# table of the SWAR, decimal and kernels headers is internal to each file
# that includes them, so that the linker can never hand a copy built for
# SSE4.1 to code built for the baseline processor. A weak function or a
# unique variable of theirs in the library is a fault.
#   cmake -DNM=nm -DLIBRARY=libsucet_numbers.a -P kernel_linkage_test.cmake
execute_process(COMMAND ${NM} -C --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
# Weak (W, V) and unique (u) definitions are what the linker merges; a
# function defined once (T), such as the shared writer, is not.
string(REGEX MATCHALL "\n[0-9a-f]+ [WVuv] (decimal|swar|kernels)::[^\n]*" shared "${symbols}")
if(shared)
  string(REPLACE ";" "" shared "${shared}")
  message(FATAL_ERROR "shared by name among the kernel files:${shared}")
endif()
