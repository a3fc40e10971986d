# The package tools/check_deb_package.cmake left in OUT_DIR passes lintian without an
# error. Without lintian it says so, and the test counts as skipped.
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(STATUS "lintian is not installed")
  return()
endif()
file(GLOB debs ${OUT_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${OUT_DIR}, found ${count}: ${debs}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error --no-tag-display-limit ${debs}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian ${debs}:\n${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian finds errors in the package (status ${status}):\n${out}${err}")
endif()
