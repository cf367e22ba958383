# Test: CPack makes a Debian package of the build tree whose listing holds
# every program in usr/bin/ and its manual page, compressed, in
# usr/share/man/man1/ (and no page uncompressed), whose version is the
# project's, and which holds its documents: the README with every guide of
# docs/ beside it, and the examples. The package is made in a scratch
# folder, never in the build folder itself.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DPROGRAMS=a,b -DMAN_PAGES=ON|OFF -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_common.cmake)

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}
                WORKING_DIRECTORY ${SCRATCH}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()
file(GLOB packages ${SCRATCH}/*.deb)
list(LENGTH packages package_count)
if(NOT package_count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${SCRATCH}, found: ${packages}\n${output}")
endif()

include(${BUILD_DIR}/CPackConfig.cmake)
execute_process(COMMAND dpkg-deb --field ${packages} Package Version
                RESULT_VARIABLE result OUTPUT_VARIABLE fields)
if(NOT result EQUAL 0 OR NOT fields STREQUAL "Package: ${CPACK_PACKAGE_NAME}\nVersion: ${CPACK_PACKAGE_VERSION}\n")
  message(FATAL_ERROR "package fields (${result}):\n${fields}")
endif()

execute_process(COMMAND dpkg-deb --contents ${packages}
                RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --contents failed (${result})")
endif()
foreach(program IN LISTS program_list)
  set(wanted "-rwxr-xr-x [^\n]* \\./usr/bin/${program}\n")
  if(MAN_PAGES)
    list(APPEND wanted "-rw-r--r-- [^\n]* \\./usr/share/man/man1/${program}\\.1\\.gz\n")
  endif()
  foreach(entry IN LISTS wanted)
    if(NOT listing MATCHES "${entry}")
      message(FATAL_ERROR "the package lacks ${entry}:\n${listing}")
    endif()
  endforeach()
endforeach()
# The package's documents, as Debian expects them, and every guide the README
# links to, in the same place relative to it.
file(GLOB guides RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
if(NOT guides)
  message(FATAL_ERROR "no guides found in ${SOURCE_DIR}/docs")
endif()
foreach(document copyright changelog.Debian.gz README.md examples/demo.sh ${guides})
  if(NOT listing MATCHES "-rw[^\n]* \\./usr/share/doc/judging-package/${document}\n")
    message(FATAL_ERROR "the package lacks /usr/share/doc/judging-package/${document}:\n${listing}")
  endif()
endforeach()
if(listing MATCHES "/man1/[^\n]*\\.1\n")
  message(FATAL_ERROR "the package holds an uncompressed manual page:\n${listing}")
endif()
