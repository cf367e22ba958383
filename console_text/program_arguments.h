// The command line of the judging programs. They take no arguments and work
// on fixed file names; the only words they answer are --help and --version,
// so that a mistyped argument can never start a run that overwrites a file.
#pragma once

#include <cstdint>

// A run-time error number a program can stop with, and what usually brings
// this program there: its own files and limits, since the same number comes
// from different files in different programs.
struct ProgramErrorCause {
    uint8_t number;
    const char* usual_cause;
};

// What --help shows of a program, in UTF-8. The parts every program shares
// (the line-end rule, the exit codes, the options) are added by the layer,
// and the meaning of each error number comes from the shared table.
struct ProgramHelp {
    const char* name;
    const char* description;      // laid out by hand: the task and the files; ends with '\n'
    const char* console;          // laid out by hand: the console section; nullptr for a program without one
    const char* line_end_effect;  // one paragraph: what a file with LF line ends does to this program
    const char* limits;           // one paragraph
    const ProgramErrorCause* errors; // every run-time error number the program can stop with, ascending
    int error_count;
};

// Call first in main(), before anything opens a file or the console.
// Without arguments it returns. --help prints the help to standard output
// and --version the name and the package's version, both ending the
// program with exit code 0, or with exit code 1 and a line on standard
// error when standard output would not take them; anything else writes a one-line usage message
// to standard error and ends with exit code 64 (the usage code of
// sysexits.h, which no run-time error number uses).
void check_program_arguments(int argc, char** argv, const ProgramHelp& help);
