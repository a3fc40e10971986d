# Assembles data/${NAME}.SS and compares the result with data/${NAME}.LIS byte for byte.
execute_process(COMMAND ${ASM} ${DATA}/${NAME}.SS -o ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zintu-asm ${NAME}.SS ended with status ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DATA}/${NAME}.LIS RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${NAME}.SS does not assemble to ${NAME}.LIS")
endif()
