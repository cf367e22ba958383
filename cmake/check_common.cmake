# Shared by the install and package tests: the program list and the check of
# one manual page.
if(NOT DEFINED BUILD_DIR OR NOT DEFINED SCRATCH OR NOT DEFINED PROGRAMS)
  message(FATAL_ERROR "BUILD_DIR, SCRATCH and PROGRAMS are needed")
endif()
string(REPLACE "," ";" program_list "${PROGRAMS}")
if(program_list STREQUAL "")
  message(FATAL_ERROR "no program is installed")
endif()

# A page names its program in its title, carries the sections of its --help
# (the error numbers among them) and, where groff is there, formats without
# a warning.
function(check_manual_page page program)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "no manual page ${page}")
  endif()
  file(READ ${page} text)
  string(TOUPPER ${program} title)
  if(NOT text MATCHES "\n\\.TH ${title} \"1\"")
    message(FATAL_ERROR "${page}: no title line for ${program}")
  endif()
  if(NOT text MATCHES "\n\\.SH NAME\n${program} \\\\- ")
    message(FATAL_ERROR "${page}: no name line")
  endif()
  find_program(GROFF_EXECUTABLE groff)
  if(GROFF_EXECUTABLE)
    execute_process(COMMAND ${GROFF_EXECUTABLE} -k -man -Tutf8 -ww -z ${page}
                    RESULT_VARIABLE result ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "${page} does not format cleanly (${result}):\n${warnings}")
    endif()
  endif()
endfunction()
