// The frame shared by the two test-based checkers: opening the jury's
// reference file and the contestant's solution file, the loop over the
// tests, the points earned per test, and the score report that ends a run.
//
// Each checker holds its own instance, `CheckerFrame<Traits>`, where Traits
// is the checker's description: the integer widths of its counters and
// points, its file names and messages, its colours, whether it makes range
// and overflow tests, and its judging step `judge_test`, which the frame
// calls with `current_test` set and which either returns or ends the run
// through `report_scores_and_exit`.
//
// Traits provides:
//   using Count = ...;                 // test_count and current_test
//   using Points = ...;                // one entry of test_points
//   static constexpr bool makes_range_tests;  // 201 on the count and table, 215 on the sum
//   static constexpr const char* reference_name, * solution_name;
//   static constexpr ShortString open_failure_message;
//   static constexpr int start_colour;    // set before the files are opened, or -1
//   static constexpr int judging_colour;  // set after the test count is read, or -1
//   static void judge_test();
#pragma once

#include <cstdint>

#include "code_page.h"
#include "console.h"
#include "text_file.h"

// The console section of the --help of both test-based checkers.
inline constexpr char test_checker_console_help[] =
    "  Вердикти тестів і підсумок балів — на керуючий термінал (/dev/tty), у\n"
    "  кольорі; після підсумку програма чекає натискання клавіші. Без термінала\n"
    "  (setsid, cron, CI) текст іде у стандартний потік помилок без кольорів, і\n"
    "  програма не чекає. Стандартний вивід отримує лише звіт про помилку\n"
    "  виконання.\n";

inline constexpr int test_points_size = 20;

template <typename Traits>
struct CheckerFrame {
    TextFile reference_file;
    TextFile solution_file;
    typename Traits::Count test_count;
    typename Traits::Count current_test;
    typename Traits::Points test_points[test_points_size + 1];  // entries 1 to 20; 0 unused
};

namespace frame_text {
inline constexpr ShortString tests_checked = cp1125("Успішно перевірених тестів: ");
inline constexpr ShortString test_prefix = cp1125("Тест ");
inline constexpr ShortString points_separator = cp1125(" : ");
inline constexpr ShortString points_suffix = cp1125(" балів");
inline constexpr ShortString total_prefix = cp1125("Загальна сума: ");
}  // namespace frame_text

// Entry n of test_points. With range tests on, an entry number outside 1 to
// 20 stops the program with run-time error 201 instead of reaching past the
// table.
template <typename Traits>
typename Traits::Points& test_points_entry(CheckerFrame<Traits>& frame, int32_t entry) {
    if constexpr (Traits::makes_range_tests) {
        if (entry < 1 || entry > test_points_size) run_time_error(201);
    }
    return frame.test_points[entry];
}

// The score report: how many tests were checked, the points of each and
// their sum, in the colour in force; then the key wait in white and exit
// code 0. With range tests on, a sum that leaves -32768..32767 stops the
// program with run-time error 215 right after the line that made it leave.
template <typename Traits>
[[noreturn]] void report_scores_and_exit(CheckerFrame<Traits>& frame) {
    int32_t checked = frame.current_test < 1 ? 0 : static_cast<int32_t>(frame.current_test) - 1;
    write_text(console_output, frame_text::tests_checked);
    write_integer(console_output, checked);
    end_line(console_output);

    int16_t sum = 0;
    for (int32_t test = 1; test <= checked; ++test) {
        int32_t points = test_points_entry(frame, test);
        write_text(console_output, frame_text::test_prefix);
        write_integer(console_output, test);
        write_text(console_output, frame_text::points_separator);
        write_integer(console_output, points);
        write_text(console_output, frame_text::points_suffix);
        end_line(console_output);
        int32_t wide_sum = static_cast<int32_t>(sum) + points;
        if constexpr (Traits::makes_range_tests) {
            if (wide_sum < INT16_MIN || wide_sum > INT16_MAX) run_time_error(215);
        }
        // Without range tests the entries are 0 to 255 and at most 20 of
        // them are listed, so the sum stays far inside 16 bits.
        sum = static_cast<int16_t>(wide_sum);
    }
    write_text(console_output, frame_text::total_prefix);
    write_integer(console_output, sum);
    write_text(console_output, frame_text::points_suffix);
    end_line(console_output);

    set_text_color(15);
    wait_key();
    terminate(0);
}

// A checker's whole run: start-up, both files, the test count, every test
// in reference order, and the report in yellow.
template <typename Traits>
[[noreturn]] void run_checker(CheckerFrame<Traits>& frame) {
    open_console();
    if constexpr (Traits::start_colour >= 0) set_text_color(Traits::start_colour);
    open_for_reading(frame.reference_file, Traits::reference_name);
    if (try_open_for_reading(frame.solution_file, Traits::solution_name) != 0) {
        write_text(console_output, Traits::open_failure_message);
        end_line(console_output);
        report_scores_and_exit(frame);
    }

    int32_t count = read_integer(frame.reference_file);
    skip_line(frame.reference_file);
    if constexpr (Traits::makes_range_tests) {
        if (count < INT16_MIN || count > INT16_MAX) run_time_error(201);
    }
    // Without range tests the low 16 bits are kept (conversion modulo 2^16).
    frame.test_count = static_cast<typename Traits::Count>(count);

    if constexpr (Traits::judging_colour >= 0) set_text_color(Traits::judging_colour);
    for (int32_t test = 1; test <= static_cast<int32_t>(frame.test_count); ++test) {
        frame.current_test = static_cast<typename Traits::Count>(test);
        Traits::judge_test();
    }
    frame.current_test = static_cast<typename Traits::Count>(static_cast<int32_t>(frame.test_count) + 1);
    set_text_color(14);
    report_scores_and_exit(frame);
}
