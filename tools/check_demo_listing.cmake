# Assembles data/DEMO.SS and compares the result with data/DEMO.LIS byte for byte.
execute_process(COMMAND ${ASM} ${DATA}/DEMO.SS -o ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zintu-asm DEMO.SS ended with status ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DATA}/DEMO.LIS RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "DEMO.SS does not assemble to DEMO.LIS")
endif()
