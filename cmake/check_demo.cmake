# Test: the sample output in README.md is what examples/demo.sh shows. The
# demo runs in a new session (setsid), so the checkers have no terminal and
# do not wait; the lines that announce a key wait on a terminal are the only
# ones the sample has beyond that run.
#   cmake -DSOURCE_DIR=... -DBIN_DIR=... -DSCRATCH=... -P check_demo.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND setsid -w sh ${SOURCE_DIR}/examples/demo.sh ${BIN_DIR} ${SCRATCH}
                INPUT_FILE /dev/null
                RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "demo.sh failed (${result}):\n${shown}")
endif()
string(REPLACE "\r" "" shown "${shown}")

file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "`make demo` on a terminal shows" marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "README.md has no sample output of make demo")
endif()
string(SUBSTRING "${readme}" ${marker} -1 readme)
string(FIND "${readme}" "\n```\n" block_start)
string(SUBSTRING "${readme}" ${block_start} -1 readme)
string(SUBSTRING "${readme}" 5 -1 readme)
string(FIND "${readme}" "\n```\n" block_end)
string(SUBSTRING "${readme}" 0 ${block_end} sample)
string(REGEX REPLACE "\\([a-z_]+ waits for a key after its report: press any key\\)\n" "" sample "${sample}")

string(STRIP "${shown}" shown)
string(STRIP "${sample}" sample)
if(NOT shown STREQUAL sample)
  file(WRITE ${SCRATCH}.shown "${shown}\n")
  file(WRITE ${SCRATCH}.sample "${sample}\n")
  message(FATAL_ERROR "README.md's sample differs from what the demo shows: "
                      "diff ${SCRATCH}.sample ${SCRATCH}.shown")
endif()
