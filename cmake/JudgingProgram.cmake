# Installing a program of the package: the binary into bin/ and its manual
# page into share/man/man1/. The page is made by help2man from the program's
# own --help and --version, so it never says other than the program does;
# man/<program>.h2m, when there is one, gives the name line, the synopsis and
# any further sections. The build tree keeps the page as it is, for
# `man -l`; the install tree gets it compressed (<program>.1.gz), as Debian
# ships manual pages (judging_gzip, below). Every program's CMakeLists calls
#   judging_install_program(<target>)
# after its add_executable; the install and package tests check every
# program so named.
include(GNUInstallDirs)

find_program(HELP2MAN_EXECUTABLE help2man)
option(JUDGING_MAN_PAGES "Make and install the manual pages (needs help2man)" ON)
if(JUDGING_MAN_PAGES AND NOT HELP2MAN_EXECUTABLE)
  message(WARNING "help2man not found: no manual pages are made or installed "
                  "(apt-get install help2man, then configure again)")
  set(JUDGING_MAN_PAGES OFF)
endif()

# judging_gzip(<input> <output> <comment>): <output> made from <input> as
# Debian ships compressed documents, by gzip -9n (no file name or time stamp
# inside), so that the same input gives the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(judging_gzip input output comment)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${input} > ${output}
    DEPENDS ${input}
    COMMENT "${comment}")
endfunction()

set(JUDGING_MAN_PAGE_DIR ${CMAKE_BINARY_DIR}/man)
# The manual's name in every page's title line.
set(JUDGING_MANUAL_NAME "Пакет перевірки розв'язків")

# The date of the build's sources, never the build's own: SOURCE_DATE_EPOCH
# when it is set, else the last commit's time, else the time of the top
# CMakeLists.txt (a tree outside git). help2man dates the pages by it, CPack
# stamps the archives' files with it, so two builds of one commit give the
# same package. Kept in a file the pages depend on, so a new commit's date
# makes them again.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(judging_source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  RESULT_VARIABLE git_result OUTPUT_VARIABLE judging_source_date_epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT git_result EQUAL 0 OR judging_source_date_epoch STREQUAL "")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt judging_source_date_epoch "%s" UTC)
  endif()
endif()
set(JUDGING_SOURCE_DATE_EPOCH ${judging_source_date_epoch})
set(JUDGING_SOURCE_DATE_FILE ${CMAKE_BINARY_DIR}/source_date_epoch)
file(CONFIGURE OUTPUT ${JUDGING_SOURCE_DATE_FILE} CONTENT "${JUDGING_SOURCE_DATE_EPOCH}\n")
# CPack's archives take their files' times from it: CPack reads this file
# when it runs (CPACK_PROJECT_CONFIG_FILE), whoever starts it.
set(JUDGING_CPACK_CONFIG_FILE ${CMAKE_BINARY_DIR}/judging_cpack_config.cmake)
file(CONFIGURE OUTPUT ${JUDGING_CPACK_CONFIG_FILE}
     CONTENT "set(ENV{SOURCE_DATE_EPOCH} ${JUDGING_SOURCE_DATE_EPOCH})\n")

function(judging_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY JUDGING_INSTALLED_PROGRAMS ${target})
  if(NOT JUDGING_MAN_PAGES)
    return()
  endif()

  set(page ${JUDGING_MAN_PAGE_DIR}/${target}.1)
  set(include_file ${PROJECT_SOURCE_DIR}/man/${target}.h2m)
  set(include_option)
  set(include_dependency)
  if(EXISTS ${include_file})
    set(include_option --include=${include_file})
    set(include_dependency ${include_file})
  endif()
  # The texts are UTF-8: help2man reads them in the C.UTF-8 locale (there in
  # every glibc system); its own words are then put into Ukrainian.
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${JUDGING_MAN_PAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${JUDGING_SOURCE_DATE_EPOCH}
            ${HELP2MAN_EXECUTABLE} --locale=C.UTF-8 --no-info --section=1
            "--manual=Judging package" ${include_option}
            --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_COMMAND} -DPAGE=${page} "-DENGLISH_MANUAL=Judging package" "-DMANUAL=${JUDGING_MANUAL_NAME}"
            -P ${PROJECT_SOURCE_DIR}/cmake/ukrainian_page.cmake
    DEPENDS ${target} ${include_dependency} ${JUDGING_SOURCE_DATE_FILE}
            ${PROJECT_SOURCE_DIR}/cmake/ukrainian_page.cmake
    COMMENT "Manual page of ${target}"
    VERBATIM)
  judging_gzip(${page} ${page}.gz "Compressed manual page of ${target}")
  add_custom_target(${target}_man_page ALL DEPENDS ${page} ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# A page written by hand (man/<name>.<section>, roff), such as the one on the
# tasks' files: compressed and installed beside the programs' pages.
function(judging_install_manual_page name section)
  if(NOT JUDGING_MAN_PAGES)
    return()
  endif()
  set(page ${JUDGING_MAN_PAGE_DIR}/${name}.${section})
  file(MAKE_DIRECTORY ${JUDGING_MAN_PAGE_DIR})
  judging_gzip(${PROJECT_SOURCE_DIR}/man/${name}.${section} ${page}.gz "Compressed manual page ${name}(${section})")
  add_custom_target(${name}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  set_property(GLOBAL APPEND PROPERTY JUDGING_HAND_WRITTEN_PAGES ${name}.${section})
endfunction()
