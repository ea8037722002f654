# Every parameterised test names its cases and prints its parameter readably:
# gtest falls back to "N-byte object <hex>" for a type it cannot print, which
# tells whoever reads a failure nothing. PROGRAMS: the suites, ';'-separated.
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${program} --gtest_list_tests RESULT_VARIABLE status OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests exited with ${status}:\n${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]*-byte object <[^\n]*" raw "${listing}")
  if(raw)
    list(JOIN raw "\n" shown)
    message(SEND_ERROR "${program}: parameters printed as raw bytes (add a PrintTo):\n${shown}")
  endif()
endforeach()
