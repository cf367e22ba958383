// Program-wide state of details_checker: its instance of the checker frame
// and what it knows of the test being judged. Everything is zero (false,
// empty) at start; nothing is allocated while the program runs.
#pragma once

#include <cstdint>

#include "checker_frame.h"
#include "code_page.h"
#include "short_string.h"
#include "text_file.h"

// A test has at most this many details, and so as many machines.
inline constexpr int max_detail_count = 50;

// What the frame needs to know of this checker: 16-bit unsigned counters,
// points kept as their low 8 bits, no range or overflow tests, magenta
// from start-up to the closing report.
struct DetailsTraits {
    using Count = uint16_t;
    using Points = uint8_t;
    static constexpr bool makes_range_tests = false;
    static constexpr const char* reference_name = "DETAILS.ORI";
    static constexpr const char* solution_name = "DETAILS.SOL";
    static constexpr ShortString open_failure_message = cp1125("Помилка при відкритті файлу DETAILS.SOL");
    static constexpr int start_colour = 5;
    static constexpr int judging_colour = -1;
    // Reads test current_test's block of the reference and its two lines of
    // the solution; returns after the pass line, or ends the run through the
    // report after a fault message.
    static void judge_test();
};

extern CheckerFrame<DetailsTraits> frame;

// The current test's header: n, the least possible time, and its points.
extern uint16_t detail_count;
extern uint16_t optimal_time;
extern uint16_t test_worth;

// time_table[m][d]: the time machine m needs for detail d, both from 1 to
// 50 (row and column 0 unused). A test fills and reads only its n x n corner.
extern uint16_t time_table[max_detail_count + 1][max_detail_count + 1];
// detail_taken[d]: detail d has already been given a machine in this test
// (entries 1 to 50, 0 unused).
extern bool detail_taken[max_detail_count + 1];

// Largest time of the machine-detail pairs read so far in this test.
extern uint16_t schedule_time;
// The time stated on the contestant's time line.
extern int32_t claimed_time;
// Lines read so far from the solution file; messages name a line by it.
extern uint16_t solution_line;
// The line being cut into fields: a reference row, a detail line or a time line.
extern ShortString line_buffer;
