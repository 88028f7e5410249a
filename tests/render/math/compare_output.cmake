# Runs GENERATOR [ARGUMENTS] and fails unless its output equals EXPECTED.
execute_process(COMMAND ${GENERATOR} ${ARGUMENTS} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} ${ARGUMENTS} failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}: regenerate it with ${GENERATOR} ${ARGUMENTS}")
endif()
