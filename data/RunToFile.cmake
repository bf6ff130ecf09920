# Runs PROGRAM with up to three arguments and writes what it prints to OUT;
# nothing is left behind when it fails.
#   cmake -DPROGRAM=... [-DARG1=... -DARG2=... -DARG3=...] -DOUT=file -P RunToFile.cmake
execute_process(COMMAND ${PROGRAM} ${ARG1} ${ARG2} ${ARG3} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "${PROGRAM} ${ARG1} ${ARG2} ${ARG3} failed: ${result}")
endif()
file(RENAME ${OUT}.part ${OUT})
