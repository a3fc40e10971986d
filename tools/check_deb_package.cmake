# Builds the Debian package from BUILD_DIR into OUT_DIR with CPack and lists it: the
# programs, the shared files, the manual pages, the copyright file and the changelog
# must be in it, and its dependencies must name the terminal library; unpacked
# anywhere, its zintu-run runs the example. The package stays in OUT_DIR for
# tools/lint_deb_package.cmake.
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND cpack -G DEB -B ${OUT_DIR} --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB: status ${status}\n${out}${err}")
endif()
file(GLOB debs ${OUT_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${debs}")
endif()
execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE status)
message(STATUS "${contents}")
foreach(path ./usr/bin/zintu ./usr/bin/zintu-asm ./usr/bin/zintu-run ./usr/bin/zintu-help-index
    ./usr/share/zintu/zt.hlp ./usr/share/zintu/zt.ndx ./usr/share/zintu/zt00.rst ./usr/share/zintu/DEMO.LIS
    ./usr/share/zintu/DEMO.SS ./usr/share/zintu/DISC.LIS ./usr/share/zintu/DISC.SS
    ./usr/share/man/man1/zintu.1.gz ./usr/share/man/man1/zintu-asm.1.gz ./usr/share/man/man1/zintu-run.1.gz
    ./usr/share/man/man1/zintu-help-index.1.gz ./usr/share/doc/zintu/copyright
    ./usr/share/doc/zintu/changelog.Debian.gz)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${path}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -f ${debs} Package Version Maintainer Depends OUTPUT_VARIABLE fields)
message(STATUS "${fields}")
if(NOT fields MATCHES "Version: ${VERSION}-" OR NOT fields MATCHES "Depends:[^\n]*libncurses")
  message(FATAL_ERROR "the package's control fields are not right:\n${fields}")
endif()
# Unpacked anywhere, the package's runner finds its reset file beside itself.
execute_process(COMMAND dpkg-deb -x ${debs} ${OUT_DIR}/root RESULT_VARIABLE status)
execute_process(COMMAND ${OUT_DIR}/root/usr/bin/zintu-run ${OUT_DIR}/root/usr/share/zintu/DEMO.LIS --expect-int 1
  WORKING_DIRECTORY ${OUT_DIR} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR err)
  message(FATAL_ERROR "the unpacked zintu-run did not run the example: status ${status}\n${err}")
endif()
file(REMOVE_RECURSE ${OUT_DIR}/root)  # the package stays for the lintian test
