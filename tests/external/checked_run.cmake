# checked_run(OUTPUT var COMMAND ...): runs a command, fails the script with
# the command and everything it printed when it exits other than 0.
function(checked_run)
  cmake_parse_arguments(RUN "" "OUTPUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${RUN_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN RUN_COMMAND " " shown)
    message(FATAL_ERROR "${shown}\nexited with ${status}\n--- stdout\n${out}\n--- stderr\n${err}")
  endif()
  if(RUN_OUTPUT)
    set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# expect_match(TEXT REGEX WHAT): fails naming WHAT when TEXT does not match.
function(expect_match text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: expected to match '${regex}' in:\n${text}")
  endif()
endfunction()
