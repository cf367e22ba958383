// Program-wide state of root_checker: its instance of the checker frame and
// the working values of the test being judged. Everything is zero at start;
// nothing is allocated while the program runs, so an answer line of any
// length is judged in the same memory.
#pragma once

#include <cstdint>

#include "checker_frame.h"
#include "code_page.h"
#include "short_string.h"

// What the frame needs to know of this checker: 16-bit signed counters and
// points with range and overflow tests (so at most 20 tests), the opening
// message in the colour found at start and every verdict in red.
struct RootCheckerTraits {
    using Count = int16_t;
    using Points = int16_t;
    static constexpr bool makes_range_tests = true;
    static constexpr const char* reference_name = "SQROOT.ORI";
    static constexpr const char* solution_name = "SQROOT.SOL";
    static constexpr ShortString open_failure_message = cp1125("Помилка при відкритті файлу SQROOT.SOL");
    static constexpr int start_colour = -1;
    static constexpr int judging_colour = 4;
    // Reads test current_test's points line and answer line from the
    // reference and the contestant's line for it; returns after one of the
    // four verdicts, or ends the run through the report when the solution
    // has no line, or an empty one, for the test.
    static void judge_test();
};

extern CheckerFrame<RootCheckerTraits> frame;

// The points the reference gives the current test.
extern int16_t test_worth;
// The bytes read last from each file while comparing the answer lines;
// whether they are equal decides the verdict.
extern uint8_t reference_char;
extern uint8_t solution_char;
