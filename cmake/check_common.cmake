# Shared by the install and package tests: the program list and the check of
# one manual page.
if(NOT DEFINED BUILD_DIR OR NOT DEFINED SCRATCH OR NOT DEFINED PROGRAMS)
  message(FATAL_ERROR "BUILD_DIR, SCRATCH and PROGRAMS are needed")
endif()
string(REPLACE "," ";" program_list "${PROGRAMS}")
# The pages written by hand (name.section), such as judging-files.5.
string(REPLACE "," ";" page_list "${PAGES}")
if(program_list STREQUAL "")
  message(FATAL_ERROR "no program is installed")
endif()

# The programs whose --help lists the run-time error numbers they can stop
# with; jury has exit codes of its own but no such numbers.
set(judging_programs root_solver root_checker details_checker abc_checker)

# The entries of the section headed `heading` of a --help text: the number
# (or NNN) that opens each of its lines indented by two, in order.
function(help_section_entries help heading result)
  set(entries "")
  string(FIND "${help}" "\n${heading}:\n" start)
  if(NOT start EQUAL -1)
    string(SUBSTRING "${help}" ${start} -1 section)
    string(FIND "${section}" "\n\n" end)
    if(NOT end EQUAL -1)
      string(SUBSTRING "${section}" 0 ${end} section)
    endif()
    string(REGEX MATCHALL "\n  [0-9A-Z]+ " entries "${section}")
    string(REGEX REPLACE "[\n ]" "" entries "${entries}")
  endif()
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# The same entries of a manual page, where help2man made the section a
# heading and each entry a tagged paragraph (.TP) headed by its number.
function(page_section_entries page_text heading result)
  set(entries "")
  string(FIND "${page_text}" "\n.SS \"${heading}:\"\n" start)
  if(start EQUAL -1)
    string(FIND "${page_text}" "\n.SH \"${heading}:\"\n" start)
  endif()
  if(NOT start EQUAL -1)
    string(SUBSTRING "${page_text}" ${start} -1 section)
    string(REGEX REPLACE "^\n[^\n]*\n" "" section "${section}")
    foreach(next_heading "\n.SS " "\n.SH ")
      string(FIND "${section}" "${next_heading}" end)
      if(NOT end EQUAL -1)
        string(SUBSTRING "${section}" 0 ${end} section)
      endif()
    endforeach()
    string(REGEX MATCHALL "\\.TP\n[0-9A-Z]+\n" entries "${section}")
    string(REGEX REPLACE "(\\.TP|\n)" "" entries "${entries}")
  endif()
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# A page names its program in its title, carries the sections of its --help
# with the same entries (the exit codes in every page; the run-time error
# numbers in a judging program's page) and, where groff is there, formats
# without a warning. `program_path` is the binary whose --help the page
# must show.
function(check_manual_page page program program_path)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "no manual page ${page}")
  endif()
  file(READ ${page} text)
  string(TOUPPER ${program} title)
  if(NOT text MATCHES "\n\\.TH ${title} \"1\"")
    message(FATAL_ERROR "${page}: no title line for ${program}")
  endif()
  if(NOT text MATCHES "\n\\.SH НАЗВА\n${program} \\\\- ")
    message(FATAL_ERROR "${page}: no name line")
  endif()
  # Its headings are in Ukrainian, as --help is, help2man's own too.
  if(text MATCHES "\n\\.SH \"?(NAME|SYNOPSIS|DESCRIPTION|OPTIONS|SEE ALSO)\"?\n")
    message(FATAL_ERROR "${page}: the heading ${CMAKE_MATCH_1} is not in Ukrainian")
  endif()
  string(REGEX MATCH "\n\\.SH \"КОРОТКИЙ ОПИС\"\n([^.][^\n]*\n|\\.[^S][^\n]*\n)*" synopsis "${text}")
  if(synopsis STREQUAL "")
    message(FATAL_ERROR "${page}: no synopsis")
  endif()
  if(synopsis MATCHES "options")
    message(FATAL_ERROR "${page}: the synopsis says options, not ПАРАМЕТРИ:\n${synopsis}")
  endif()

  execute_process(COMMAND ${program_path} --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program_path} --help gave ${result}")
  endif()
  set(sections "Коди завершення")
  list(FIND judging_programs ${program} judging_index)
  if(NOT judging_index EQUAL -1)
    list(APPEND sections "Номери помилок виконання")
  endif()
  foreach(section IN LISTS sections)
    help_section_entries("${help}" "${section}" help_entries)
    page_section_entries("${text}" "${section}" page_entries)
    if(help_entries STREQUAL "")
      message(FATAL_ERROR "${program} --help has no entries under \"${section}:\":\n${help}")
    endif()
    if(NOT page_entries STREQUAL help_entries)
      message(FATAL_ERROR "${page}: the entries under \"${section}\" (${page_entries}) are not "
                          "those of ${program} --help (${help_entries})")
    endif()
  endforeach()

  check_page_formats(${page} ${page})
endfunction()

# page (the file groff reads) formats without a warning, where groff is
# there; named as shown in the message.
function(check_page_formats page shown)
  find_program(GROFF_EXECUTABLE groff)
  if(GROFF_EXECUTABLE)
    execute_process(COMMAND ${GROFF_EXECUTABLE} -k -man -Tutf8 -ww -z ${page}
                    RESULT_VARIABLE result ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "${shown} does not format cleanly (${result}):\n${warnings}")
    endif()
  endif()
endfunction()

# A compressed page is gzip -9n output (magic, deflate, no flags so no
# name, time stamp 0, best compression), unpacked into unpacked.
function(unpack_compressed_page page unpacked)
  file(READ ${page} header LIMIT 9 HEX)
  if(NOT header STREQUAL "1f8b08000000000002")
    message(FATAL_ERROR "${page} is not gzip -9n output (header ${header})")
  endif()
  get_filename_component(folder ${unpacked} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND gzip -dc ${page} OUTPUT_FILE ${unpacked} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -dc ${page} failed (${result})")
  endif()
endfunction()

# An installed page: gzip'd without a file name or time stamp (gzip -9n, so
# that every build of the same page gives the same bytes), and the page
# within passes check_manual_page. It is unpacked into `scratch`.
function(check_compressed_manual_page page program program_path scratch)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "no manual page ${page}")
  endif()
  set(unpacked ${scratch}/${program}.1)
  unpack_compressed_page(${page} ${unpacked})
  check_manual_page(${unpacked} ${program} ${program_path})
endfunction()

# A page written by hand, compressed as the programs' pages: its title line
# and a clean format, where groff is there.
function(check_compressed_hand_written_page page name_and_section scratch)
  set(unpacked ${scratch}/${name_and_section})
  unpack_compressed_page(${page} ${unpacked})
  file(READ ${unpacked} text)
  string(REGEX REPLACE "\\.([0-9])$" ";\\1" parts ${name_and_section})
  list(GET parts 0 name)
  list(GET parts 1 section)
  string(TOUPPER ${name} title)
  string(REPLACE "-" "\\\\-" title ${title})
  if(NOT text MATCHES "\n\\.TH ${title} ${section} ")
    message(FATAL_ERROR "${page}: no title line for ${name}(${section})")
  endif()
  check_page_formats(${unpacked} ${page})
endfunction()
