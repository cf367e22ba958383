// root_checker: judges a contestant's SQROOT.SOL against the jury's
// SQROOT.ORI. Each answer line must equal the reference answer line byte for
// byte; a passing test earns the points the reference gives it, a failing
// one keeps 0 and the judging goes on with the next line of both files.
#include <cstdint>

#include "answer_lines.h"
#include "checker_frame.h"
#include "code_page.h"
#include "console.h"
#include "program_arguments.h"
#include "root_checker_state.h"
#include "text_file.h"

namespace {

constexpr ShortString solution_ended_message = cp1125(" Файл несподівано закінчився.");
constexpr ShortString empty_line_message = cp1125(" Файл містить порожній рядок.");
constexpr ShortString pass_prefix = cp1125("Тест ");
constexpr ShortString pass_suffix = cp1125(" виконано вірно");
constexpr ShortString wrong_character_prefix = cp1125("Не вірний символ в тесті ");
// The B of the last two is the Latin capital letter, byte 0x42, as the jury
// has always seen it.
constexpr ShortString too_short_prefix = cp1125("B тесті ");
constexpr ShortString too_short_suffix = cp1125(" не вистачає знаків");
constexpr ShortString too_long_prefix = too_short_prefix;
constexpr ShortString too_long_suffix = cp1125(" є зайві знаки");

static_assert(too_short_prefix.bytes[0] == 0x42);

// A message, the test's number and an optional tail, as one console line.
void write_verdict(const ShortString& prefix, int32_t test, const ShortString* suffix) {
    write_text(console_output, prefix);
    write_integer(console_output, test);
    if (suffix != nullptr) write_text(console_output, *suffix);
    end_line(console_output);
}

// The run cannot go on when the contestant's file gives no answer for the
// test; the report lists the tests before it.
[[noreturn]] void stop_judging(const ShortString& message) {
    write_text(console_output, message);
    end_line(console_output);
    report_scores_and_exit(frame);
}

}  // namespace

void RootCheckerTraits::judge_test() {
    const int32_t test = frame.current_test;
    test_points_entry(frame, test) = 0;  // past entry 20 this is run-time error 201

    int32_t points = read_integer(frame.reference_file);
    skip_line(frame.reference_file);
    if (points < INT16_MIN || points > INT16_MAX) run_time_error(201);
    test_worth = static_cast<int16_t>(points);

    if (at_end_of_file(frame.solution_file)) stop_judging(solution_ended_message);
    if (at_end_of_line(frame.solution_file)) stop_judging(empty_line_message);

    LastPair last = compare_answer_lines(frame.reference_file, frame.solution_file);
    reference_char = last.reference_char;
    solution_char = last.solution_char;
    const bool reference_ended = at_end_of_line(frame.reference_file);
    const bool solution_ended = at_end_of_line(frame.solution_file);

    // Passing over the rest of a contestant's line, to its end or past its
    // CR (and LF), is what skip_line does, so every verdict moves the
    // solution on by exactly one line.
    if (reference_ended && solution_ended && reference_char == solution_char) {
        test_points_entry(frame, test) = test_worth;
        write_verdict(pass_prefix, test, &pass_suffix);
        skip_line(frame.solution_file);
        skip_line(frame.reference_file);
    } else if (reference_char != solution_char) {
        write_verdict(wrong_character_prefix, test, nullptr);
        skip_line(frame.solution_file);
        // A CR read as reference_char was an empty reference line's own end:
        // passing on to the next line end would swallow the next test's
        // points line. A 26 is no such end and the usual rule applies.
        if (reference_char != carriage_return) skip_to_line_end(frame.reference_file);
    } else if (solution_ended) {
        write_verdict(too_short_prefix, test, &too_short_suffix);
        skip_line(frame.solution_file);
        skip_to_line_end(frame.reference_file);
    } else {
        // The reference line ended and the contestant's goes on; the
        // reference stays at its line end for the next points value.
        write_verdict(too_long_prefix, test, &too_long_suffix);
        skip_line(frame.solution_file);
    }
}

namespace {

constexpr char help_description[] =
    "Перевіряє відповідь учасника задачі SQROOT: кожен рядок SQROOT.SOL має\n"
    "збігатися байт у байт з еталонним рядком SQROOT.ORI. Правильний тест дає свої\n"
    "бали, неправильний — 0, і перевірка йде далі. Програма не приймає аргументів\n"
    "і працює з файлами поточної теки.\n"
    "\n"
    "Файли:\n"
    "  SQROOT.ORI  читає (файл журі): кількість тестів, далі для кожного тесту\n"
    "              рядок з балами і рядок еталонної відповіді\n"
    "  SQROOT.SOL  читає (відповідь учасника): рядок на тест; жодного файлу\n"
    "              програма не пише\n";

// Opening and reading SQROOT.ORI (SQROOT.SOL's failures are messages), its
// numbers, the 20 entries of the points table and the 16-bit sum.
constexpr ProgramErrorCause help_errors[] = {
    {2, "немає SQROOT.ORI у поточній теці"},
    {3, "символьне посилання на місці SQROOT.ORI веде крізь щось, що не є текою"},
    {4, "вичерпано межу відкритих файлів процесу або системи"},
    {5, "немає прав на читання SQROOT.ORI, або на його місці стоїть тека"},
    {106, "у SQROOT.ORI кількість тестів чи бали тесту — не число"},
    {162, "інша помилка введення-виведення, про яку повідомила система (збій диска під час "
          "читання SQROOT.ORI чи SQROOT.SOL, петля символьних посилань на місці SQROOT.ORI)"},
    {201, "у SQROOT.ORI більше 20 тестів, або кількість тестів чи бали тесту поза −32768..32767"},
    {215, "сума балів поза −32768..32767"},
};

constexpr ProgramHelp program_help = {
    "root_checker",
    help_description,
    test_checker_console_help,
    "SQROOT.SOL лише з LF (як пише редактор Linux) — один рядок: перший тест дає «є зайві "
    "знаки», далі «Файл несподівано закінчився.». З SQROOT.ORI лише з LF не проходить жоден "
    "тест.",
    "Не більше 20 тестів (21-й — помилка виконання 201). Бали тесту, кількість тестів і сума "
    "балів — у межах −32768..32767. Довжина рядка відповіді не обмежена.",
    help_errors,
    sizeof help_errors / sizeof help_errors[0],
};

}  // namespace

int main(int argc, char** argv) {
    check_program_arguments(argc, argv, program_help);
    run_checker(frame);
}
