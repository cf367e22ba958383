# The test executables of the package, each defined the one way.
#
#   judging_tests(<target> SOURCES <file>... [LINK <library>...]
#                 [PROGRAMS <target>...] [DISCOVERY <option>...])
# A GoogleTest executable linked with gtest_main and the LINK libraries,
# given the built file of each target of PROGRAMS (judging_program_paths),
# and its tests discovered for ctest with the DISCOVERY options of
# gtest_discover_tests.
#
#   judging_program_paths(<target> <program>...)
# The built file of each program named to the code of <target> as
# <PROGRAM>_PATH (root_checker: ROOT_CHECKER_PATH), and the program built
# before it.

function(judging_program_paths target)
  foreach(program IN LISTS ARGN)
    string(TOUPPER ${program} name)
    target_compile_definitions(${target} PRIVATE ${name}_PATH="$<TARGET_FILE:${program}>")
    add_dependencies(${target} ${program})
  endforeach()
endfunction()

function(judging_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK;PROGRAMS;DISCOVERY")
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK} GTest::gtest_main)
  judging_program_paths(${target} ${arg_PROGRAMS})
  gtest_discover_tests(${target} ${arg_DISCOVERY})
endfunction()
