# Fails when an object of the given archives calls the C library's maths:
# the render's bytes must rest on its own Sin, Cos, Log and Pow alone.
foreach(archive ${ARCHIVES})
  execute_process(COMMAND ${NM} -u ${archive} OUTPUT_VARIABLE undefined RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${archive} failed: ${result}")
  endif()
  string(REGEX MATCHALL "U (sin|cos|tan|sincos|pow|log|log2|log10|log1p|exp|exp2|expm1)[fl]?(@[^\n]*)?\n" calls "${undefined}")
  if(calls)
    message(FATAL_ERROR "${archive} calls the C library's maths: ${calls}")
  endif()
endforeach()
