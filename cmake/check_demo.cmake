# Test: the transcript in docs/demo.md is what examples/demo.sh shows on a
# terminal, all of it, and the short sample on README.md's front page is
# lines of it, in their order (a line "…" there stands for lines left out).
# The demo runs in a new session (setsid), so the checkers have no
# terminal and do not wait; what a terminal shows beyond that run is modelled
# here, and nothing else may differ:
# - the lines that announce a key wait, which the sample has and this run
#   does not (they are taken out of the sample);
# - the line end a judging program writes on a terminal when it ends with
#   its last line open (abc_checker after a rejected answer): the demo's own
#   line end after the run then leaves an empty line before "[... ended".
#   Without a terminal the programs end their lines with CR LF, so an open
#   last line is one whose LF before "[... ended" (the demo's own) follows
#   neither CR nor LF; that LF gets a second one.
#   cmake -DSOURCE_DIR=... -DBIN_DIR=... -DSCRATCH=... -P check_demo.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND setsid -w sh ${SOURCE_DIR}/examples/demo.sh ${BIN_DIR} ${SCRATCH}
                INPUT_FILE /dev/null
                RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "demo.sh failed (${result}):\n${shown}")
endif()
string(REGEX REPLACE
  "([^\r\n])\n(\\[(root_solver|root_checker|details_checker|abc_checker) ended with exit code)"
  "\\1\n\n\\2" shown "${shown}")
string(REPLACE "\r" "" shown "${shown}")

# The first ``` block after MARKER in FILE, without the lines that announce
# a key wait (which a run without a terminal does not show).
function(sample_after_marker file marker variable)
  file(READ ${file} text)
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} has no \"${marker}\" before its sample of make demo")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "\n```\n" block_start)
  string(SUBSTRING "${text}" ${block_start} -1 text)
  string(SUBSTRING "${text}" 5 -1 text)
  string(FIND "${text}" "\n```\n" block_end)
  string(SUBSTRING "${text}" 0 ${block_end} text)
  string(REGEX REPLACE "\\([a-z_]+ waits for a key after its report: press any key\\)\n" "" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
sample_after_marker(${SOURCE_DIR}/docs/demo.md "`make demo` on a terminal shows" sample)
sample_after_marker(${SOURCE_DIR}/README.md "`make demo` shows, among much else" front_sample)

# jury run's tables show CPU seconds and peak memory, which differ a little
# from run to run: from the first jury run on, every decimal figure is
# compared as "#", and a run of blanks as one blank.
function(without_run_figures variable)
  string(FIND "${${variable}}" "== jury run " start)
  if(start EQUAL -1)
    return()
  endif()
  string(SUBSTRING "${${variable}}" 0 ${start} head)
  string(SUBSTRING "${${variable}}" ${start} -1 tail)
  string(REGEX REPLACE "[0-9]+\\.[0-9]+" "#" tail "${tail}")
  string(REGEX REPLACE " +" " " tail "${tail}")
  set(${variable} "${head}${tail}" PARENT_SCOPE)
endfunction()
without_run_figures(shown)
without_run_figures(sample)

string(STRIP "${shown}" shown)
string(STRIP "${sample}" sample)
if(NOT shown STREQUAL sample)
  file(WRITE ${SCRATCH}.shown "${shown}\n")
  file(WRITE ${SCRATCH}.sample "${sample}\n")
  message(FATAL_ERROR "docs/demo.md's transcript differs from what the demo shows: "
                      "diff ${SCRATCH}.sample ${SCRATCH}.shown")
endif()

# Each line of the front page's sample, one after another, as a whole line of
# what the demo showed. The lines are walked by hand: as a CMake list they
# would split at the semicolons of the notes.
set(rest "\n${shown}\n")
string(APPEND front_sample "\n")
while(NOT front_sample STREQUAL "")
  string(FIND "${front_sample}" "\n" line_end)
  string(SUBSTRING "${front_sample}" 0 ${line_end} line)
  math(EXPR line_end "${line_end} + 1")
  string(SUBSTRING "${front_sample}" ${line_end} -1 front_sample)
  if(line STREQUAL "…" OR line STREQUAL "")
    continue()
  endif()
  string(FIND "${rest}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md's sample line is not in what the demo shows, "
                        "or not in that order:\n${line}\n(the demo's output: ${SCRATCH}.shown)")
  endif()
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endwhile()
