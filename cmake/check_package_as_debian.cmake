# Test: the Debian package as Debian checks it, and the same from build to
# build. CPack makes the package twice, in two scratch folders; the two data
# archives must have the same listing (names, modes, owners, times) and the
# same bytes, and lintian, when installed, must find no error in it (its
# warnings are listed in docs/development.md with their reasons).
#   cmake -DBUILD_DIR=... -DSCRATCH=... -DCPACK=... -P check_package_as_debian.cmake
if(NOT DEFINED BUILD_DIR OR NOT DEFINED SCRATCH OR NOT DEFINED CPACK)
  message(FATAL_ERROR "BUILD_DIR, SCRATCH and CPACK are needed")
endif()

function(make_package folder result)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${folder}
                  WORKING_DIRECTORY ${folder}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(GLOB packages ${folder}/*.deb)
  list(LENGTH packages count)
  if(NOT status EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack failed (${status}) in ${folder}:\n${output}")
  endif()
  set(${result} ${packages} PARENT_SCOPE)
endfunction()

# The listing and the bytes of a package's data archive.
function(data_archive package listing_result archive_file)
  execute_process(COMMAND dpkg-deb --contents ${package} RESULT_VARIABLE status OUTPUT_VARIABLE listing)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents ${package} failed")
  endif()
  execute_process(COMMAND dpkg-deb --fsys-tarfile ${package} OUTPUT_FILE ${archive_file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --fsys-tarfile ${package} failed")
  endif()
  set(${listing_result} "${listing}" PARENT_SCOPE)
endfunction()

make_package(${SCRATCH}/first first)
# A second later, so a time taken from the clock would differ.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
make_package(${SCRATCH}/second second)
data_archive(${first} first_listing ${SCRATCH}/first.tar)
data_archive(${second} second_listing ${SCRATCH}/second.tar)
if(NOT first_listing STREQUAL second_listing)
  message(FATAL_ERROR "two packages of one build list their files differently:\n${first_listing}\n---\n${second_listing}")
endif()
file(SHA256 ${SCRATCH}/first.tar first_sum)
file(SHA256 ${SCRATCH}/second.tar second_sum)
if(NOT first_sum STREQUAL second_sum)
  message(FATAL_ERROR "two packages of one build hold different bytes")
endif()
# Every file dated by the sources, none by the build.
file(READ ${BUILD_DIR}/source_date_epoch epoch)
string(STRIP "${epoch}" epoch)
execute_process(COMMAND date -u -d @${epoch} "+%Y-%m-%d %H:%M" OUTPUT_VARIABLE source_time
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCHALL "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]" times "${first_listing}")
list(REMOVE_DUPLICATES times)
if(NOT times STREQUAL source_time)
  message(FATAL_ERROR "the files are not all dated ${source_time} (the sources' date): ${times}")
endif()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed: the package is not checked by it")
  return()
endif()
execute_process(COMMAND ${LINTIAN} ${first} RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(report MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian finds errors in the package:\n${report}${errors}")
endif()
message("lintian:\n${report}")
