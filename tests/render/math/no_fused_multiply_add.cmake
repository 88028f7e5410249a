# Fails when an object of the given archives holds a fused multiply-add: the
# variants for AVX2 and AVX-512 give the baseline's bits only while every
# product and sum is rounded apart (-ffp-contract=off, no FMA intrinsics).
foreach(archive ${ARCHIVES})
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${archive} OUTPUT_VARIABLE code RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${archive} failed: ${result}")
  endif()
  string(REGEX MATCHALL "[ \t]v?f(n)?m(add|sub|addsub|subadd)[0-9]*[ps][sdh][ \t][^\n]*" fused "${code}")
  if(fused)
    list(LENGTH fused count)
    list(GET fused 0 first)
    message(FATAL_ERROR "${archive} holds ${count} fused multiply-adds, the first: ${first}")
  endif()
  string(REGEX MATCHALL "zmm" wide "${code}")
  list(LENGTH wide zmm)
  message(STATUS "${archive}: no fused multiply-add; ${zmm} uses of 512-bit registers")
endforeach()
