# Test: README's manual install line, the one line that starts with
# "sudo apt-get install --no-install-recommends", names exactly the packages
# of tools/build-packages.txt (the installer's list), in the same order.
#   cmake -DSOURCE_DIR=... -P check_install_line.cmake
file(STRINGS ${SOURCE_DIR}/tools/build-packages.txt lines)
set(listed "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
    string(APPEND listed " ${line}")
  endif()
endforeach()
set(start "sudo apt-get install --no-install-recommends")
file(STRINGS ${SOURCE_DIR}/README.md install_lines REGEX "^${start}")
list(LENGTH install_lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "README should have one line starting \"${start}\", has ${count}")
endif()
if(NOT install_lines STREQUAL "${start}${listed}")
  message(FATAL_ERROR "README's install line differs from tools/build-packages.txt:\n"
                      "README: ${install_lines}\nlist:   ${start}${listed}")
endif()
