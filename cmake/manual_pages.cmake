# The manual pages in docs/man are valid pages as they stand (`man -l docs/man/zintu.1`),
# their footer saying only "zintu"; the build writes each into build/.../man with the
# project's version in that footer, so the number is written once, in project(), and
# compresses it there for installing, as Debian's policy asks of manual pages.

# FILE.gz beside FILE, made again when FILE is newer; -n leaves name and time out, so
# the same text always gives the same bytes.
function(zintu_gzip file)
  if(NOT EXISTS ${file}.gz OR ${file} IS_NEWER_THAN ${file}.gz)
    execute_process(COMMAND gzip -9 -n -c ${file} OUTPUT_FILE ${file}.gz RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${file}: status ${status}")
    endif()
  endif()
endfunction()

function(zintu_manual_page page out_dir)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REGEX REPLACE "^(\\.TH [^\n]*)\"zintu\"" "\\1\"zintu ${PROJECT_VERSION}\"" versioned "${text}")
  if("${versioned}" STREQUAL "${text}")
    message(FATAL_ERROR "${source}: its .TH line has no \"zintu\" footer to put the version in")
  endif()
  set(out ${out_dir}/${page}.1)
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT "${old}" STREQUAL "${versioned}")
    file(WRITE ${out} "${versioned}")
  endif()
  zintu_gzip(${out})
endfunction()
