# Test: `cmake --install` of the build tree into an empty prefix gives every
# program in bin/, executable and answering --version, and its manual page in
# share/man/man1/, compressed; the documents in share/doc/judging-package/
# are checked with the package. Run as
#   cmake -DBUILD_DIR=... -DSCRATCH=... -DPROGRAMS=a,b -DMAN_PAGES=ON|OFF -P check_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_common.cmake)

file(REMOVE_RECURSE ${SCRATCH})
set(prefix ${SCRATCH}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(FILTER installed EXCLUDE REGEX "^share/doc/judging-package/")
list(SORT installed)
set(expected)
foreach(program IN LISTS program_list)
  list(APPEND expected bin/${program})
  if(MAN_PAGES)
    list(APPEND expected share/man/man1/${program}.1.gz)
  endif()
endforeach()
# jury's helper inside the sandbox, started by jury alone.
list(APPEND expected libexec/jury/limited_run)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(program IN LISTS program_list)
  execute_process(COMMAND ${prefix}/bin/${program} --version
                  RESULT_VARIABLE result OUTPUT_VARIABLE version)
  if(NOT result EQUAL 0 OR NOT version MATCHES "^${program} [0-9]")
    message(FATAL_ERROR "installed ${program} --version gave ${result}: ${version}")
  endif()
  if(MAN_PAGES)
    check_compressed_manual_page(${prefix}/share/man/man1/${program}.1.gz ${program}
                                 ${prefix}/bin/${program} ${SCRATCH}/unpacked)
    # SEE ALSO names every other program of the package.
    file(READ ${BUILD_DIR}/man/${program}.1 page)
    string(FIND "${page}" ".SH \"SEE ALSO\"" see_also)
    if(see_also EQUAL -1)
      message(FATAL_ERROR "the manual page of ${program} has no SEE ALSO")
    endif()
    string(SUBSTRING "${page}" ${see_also} -1 see_also_text)
    string(REGEX REPLACE "^(.SH \"SEE ALSO\"[^\n]*\n([^.][^\n]*\n|\.[^S][^\n]*\n)*).*" "\\1" see_also_text "${see_also_text}")
    foreach(other IN LISTS program_list)
      if(NOT other STREQUAL program AND NOT see_also_text MATCHES "\n\\.BR ${other} \\(1\\)")
        message(FATAL_ERROR "SEE ALSO of ${program} does not name ${other}(1):\n${see_also_text}")
      endif()
    endforeach()
  endif()
endforeach()
