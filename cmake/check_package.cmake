# Test: CPack makes a Debian package of the build tree whose listing holds
# every program in usr/bin/ and its manual page, compressed, in
# usr/share/man/man1/ (and no page uncompressed) with the pages written by
# hand beside them, whose version is the project's, whose Depends names the
# package of every library its programs are linked with and whose
# Recommends names what jury run starts, and which holds its documents: the
# README with every guide of docs/ beside it, and the examples. The package
# is made in a scratch folder, never in the build folder itself.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DPROGRAMS=a,b -DPAGES=p.5 -DMAN_PAGES=ON|OFF -P check_package.cmake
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

# jury run's sandbox, compilers and interpreter are recommended; every
# library a program of the package is linked with comes from a package its
# Depends names.
execute_process(COMMAND dpkg-deb --field ${packages} Depends Recommends
                RESULT_VARIABLE result OUTPUT_VARIABLE relations)
if(NOT result EQUAL 0 OR NOT relations MATCHES "\nRecommends: bubblewrap, g\\+\\+, gcc, fp-compiler, python3\n")
  message(FATAL_ERROR "the package's Recommends (${result}):\n${relations}")
endif()
string(REGEX MATCH "Depends: [^\n]*" depends "${relations}")
string(REGEX REPLACE "^Depends: | *\\([^)]*\\)" "" depended "${depends}")
string(REPLACE ", " ";" depended "${depended}")
foreach(program IN LISTS program_list)
  execute_process(COMMAND ldd ${BUILD_DIR}/bin/${program} OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
  execute_process(COMMAND readelf -d ${BUILD_DIR}/bin/${program} OUTPUT_VARIABLE dynamic)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${dynamic}")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" library "${entry}")
    string(REGEX REPLACE "([.+])" "\\\\\\1" library_pattern "${library}")
    string(REGEX MATCH "\t${library_pattern} => ([^ ]*)" found "${libraries}")
    set(path ${CMAKE_MATCH_1})
    file(REAL_PATH ${path} path)
    execute_process(COMMAND dpkg -S ${path} OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0)
      # A path of a merged /usr: dpkg knows it by the other one.
      string(REGEX REPLACE "^/usr/lib/" "/lib/" other ${path})
      execute_process(COMMAND dpkg -S ${other} OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
    endif()
    string(REGEX REPLACE "[:,].*" "" owner "${owner}")
    list(FIND depended "${owner}" named)
    if(NOT result EQUAL 0 OR named EQUAL -1)
      message(FATAL_ERROR "${program} needs ${library} (${path}, package ${owner}), which ${depends} does not name")
    endif()
  endforeach()
endforeach()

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
if(MAN_PAGES)
  foreach(page IN LISTS page_list)
    string(REGEX REPLACE ".*\\." "" section ${page})
    if(NOT listing MATCHES "-rw-r--r-- [^\n]* \\./usr/share/man/man${section}/${page}\\.gz\n")
      message(FATAL_ERROR "the package lacks the manual page ${page}:\n${listing}")
    endif()
  endforeach()
endif()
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
