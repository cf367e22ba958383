// What each run-time error number means, for the places where the jury looks
// for it: the programs' --help, the manual pages and the jury tool. The
// report of a stopped program shows the number only; this table is the one
// place that explains it. What usually brings a program there depends on its
// files, so each program names its own causes (ProgramHelp). Texts are UTF-8
// Ukrainian.
#pragma once

#include <cstdint>

struct RunTimeErrorMeaning {
    uint8_t number;
    const char* meaning;  // what the number stands for
};

// Every number a program of this package can stop with, and those Free
// Pascal's run-time library ends a contestant's program with, in ascending
// order.
extern const RunTimeErrorMeaning run_time_error_meanings[];
extern const int run_time_error_meaning_count;

// The entry of number, or nullptr for a number no program stops with.
const RunTimeErrorMeaning* find_run_time_error_meaning(int number);
