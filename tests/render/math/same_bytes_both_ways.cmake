# Renders a grid of random settings and the templates with glibc's maths
# variants for AVX2 and FMA turned off and with the defaults; the bytes must
# be the same.
foreach(run IN ITEMS templates "random;0;2000")
  string(REPLACE ";" "_" name "${run}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA ${TOOL} ${run}
                  OUTPUT_FILE ${WORK}/${name}-baseline.txt RESULT_VARIABLE a)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=GLIBC_TUNABLES ${TOOL} ${run}
                  OUTPUT_FILE ${WORK}/${name}-default.txt RESULT_VARIABLE b)
  if(NOT a EQUAL 0 OR NOT b EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${run} failed: ${a}, ${b}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name}-baseline.txt ${WORK}/${name}-default.txt
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${run}: the bytes differ with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA (see ${WORK})")
  endif()
endforeach()
