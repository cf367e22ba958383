// details_checker: judges a contestant's schedules for the task "DETAILS".
//
// Per test, "DETAILS.ORI" gives n, the least possible time, the points and
// the n x n table of times (machine by detail); "DETAILS.SOL" gives the
// detail made by each machine and the time of that schedule, the largest
// time it uses. A test passes when the n details are all different and in
// 1..n, the stated time is the schedule's time, and that time is the
// optimum. The first test that fails shows its fault and ends the run with
// the score report.
#include <cstdint>

#include "checker_frame.h"
#include "code_page.h"
#include "console.h"
#include "detail_fields.h"
#include "details_state.h"
#include "program_arguments.h"
#include "short_string.h"
#include "text_file.h"

namespace {

namespace message {
constexpr ShortString file_ended = cp1125(" Файл несподівано закінчився.");
constexpr ShortString line_prefix = cp1125(" Рядок ");
constexpr ShortString line_ended = cp1125(" несподівано закінчився.");
constexpr ShortString error_in_line = cp1125(" Помилка в рядку ");
constexpr ShortString detail_twice_prefix = cp1125("  ");
constexpr ShortString detail_twice = cp1125("-а деталь виготовляється на двох верстатах");
constexpr ShortString wrong_time = cp1125("Не вірно обчислений час виготовлення деталей");
constexpr ShortString not_optimal = cp1125("Знайдено не оптимальний розв'язок");
constexpr ShortString test_prefix = cp1125("Тест ");
constexpr ShortString test_passed = cp1125(" розв'язано вірно");
// Faults of the jury's own file: the tables have no room for such a test.
constexpr ShortString too_many_tests = cp1125("Файл DETAILS.ORI містить більше 20 тестів");
constexpr ShortString too_many_details = cp1125(" у файлі DETAILS.ORI має більше 50 деталей");
}  // namespace message

// Numbers of the reference are kept as their low 16 bits, unsigned.
uint16_t low_16_bits(int32_t value) { return static_cast<uint16_t>(value); }

// Ends the line of a fault message and hands over to the report, which
// lists the tests before the current one and ends the program.
[[noreturn]] void end_message_and_report() {
    end_line(console_output);
    report_scores_and_exit(frame);
}

[[noreturn]] void fail_with(const ShortString& text) {
    write_text(console_output, text);
    end_message_and_report();
}

[[noreturn]] void fail_in_solution_line() {
    write_text(console_output, message::error_in_line);
    write_integer(console_output, solution_line);
    end_message_and_report();
}

void read_next_line(TextFile& file) {
    line_buffer = read_string(file, short_string_capacity);
    skip_line(file);
}

// Header of the current test: n, optimum and worth, then the rest of the
// line that holds the worth is dropped.
void read_test_header() {
    detail_count = low_16_bits(read_integer(frame.reference_file));
    optimal_time = low_16_bits(read_integer(frame.reference_file));
    test_worth = low_16_bits(read_integer(frame.reference_file));
    skip_line(frame.reference_file);
}

// The n rows of comma-separated times. The reference is the jury's and is
// not validated: a field that is empty, missing or not a number is time 0.
void read_time_rows() {
    for (int machine = 1; machine <= detail_count; ++machine) {
        read_next_line(frame.reference_file);
        close_last_field(line_buffer, row_separator);
        for (int detail = 1; detail <= detail_count; ++detail) {
            time_table[machine][detail] = low_16_bits(parse_integer(take_field(line_buffer, row_separator)).value);
        }
    }
}

// The detail line: machine j makes the j-th detail named. Faults are
// tested position by position, the range of a number before its repetition.
void judge_detail_line() {
    if (at_end_of_file(frame.solution_file)) fail_with(message::file_ended);
    read_next_line(frame.solution_file);
    close_last_field(line_buffer, detail_separator);
    ++solution_line;

    for (int machine = 1; machine <= detail_count; ++machine) {
        if (line_buffer.length == 0) {
            write_text(console_output, message::line_prefix);
            write_integer(console_output, solution_line);
            fail_with(message::line_ended);
        }
        Conversion detail_number = parse_integer(take_field(line_buffer, detail_separator));
        int32_t detail = detail_number.value;
        if (detail_number.error_at != 0 || detail < 1 || detail > detail_count) fail_in_solution_line();
        if (detail_taken[detail]) {
            write_text(console_output, message::error_in_line);
            write_integer(console_output, solution_line);
            write_text(console_output, message::detail_twice_prefix);
            write_integer(console_output, detail);
            fail_with(message::detail_twice);
        }
        detail_taken[detail] = true;
        // The machines work side by side: the schedule takes as long as its
        // slowest pair.
        if (time_table[machine][detail] > schedule_time) schedule_time = time_table[machine][detail];
    }
}

// The time line: one number, blanks before it allowed, nothing after it.
void judge_time_line() {
    if (at_end_of_file(frame.solution_file)) fail_with(message::file_ended);
    read_next_line(frame.solution_file);
    ++solution_line;

    Conversion stated = parse_integer(line_buffer);
    if (stated.error_at != 0) fail_in_solution_line();
    claimed_time = stated.value;
}

}  // namespace

void DetailsTraits::judge_test() {
    // test_points has 20 entries: a reference that announces more tests is
    // refused before its first test, so the report lists none.
    if (frame.test_count > test_points_size) fail_with(message::too_many_tests);

    read_test_header();
    if (detail_count > max_detail_count) {
        write_text(console_output, message::test_prefix);
        write_integer(console_output, frame.current_test);
        fail_with(message::too_many_details);
    }
    read_time_rows();

    schedule_time = 0;
    for (int detail = 1; detail <= detail_count; ++detail) detail_taken[detail] = false;
    judge_detail_line();
    judge_time_line();

    // Equality both times: a stated time that is wrong is reported before a
    // missed optimum, and a time below the jury's optimum is not optimal
    // either.
    if (claimed_time != static_cast<int32_t>(schedule_time)) fail_with(message::wrong_time);
    if (schedule_time != optimal_time) fail_with(message::not_optimal);

    test_points_entry(frame, frame.current_test) = static_cast<uint8_t>(test_worth);
    write_text(console_output, message::test_prefix);
    write_integer(console_output, frame.current_test);
    write_text(console_output, message::test_passed);
    end_line(console_output);
}

namespace {

constexpr char help_description[] =
    "Перевіряє відповідь учасника задачі DETAILS: для кожного тесту DETAILS.ORI\n"
    "рядок DETAILS.SOL має дати кожному верстату іншу деталь, наступний рядок —\n"
    "час цього розкладу (найбільший з вибраних часів), і цей час має бути\n"
    "оптимальним. Перша ж помилка закінчує перевірку. Програма не приймає\n"
    "аргументів і працює з файлами поточної теки.\n"
    "\n"
    "Файли:\n"
    "  DETAILS.ORI  читає (файл журі): кількість тестів, далі для кожного тесту\n"
    "               рядок з n, оптимальним часом і балами та n рядків по n часів\n"
    "               через кому\n"
    "  DETAILS.SOL  читає (відповідь учасника): для кожного тесту рядок з n\n"
    "               номерів деталей через пропуск і рядок з часом; жодного файлу\n"
    "               програма не пише\n";

// Opening and reading DETAILS.ORI (DETAILS.SOL's failures are messages) and
// its header numbers; this checker makes no range or overflow tests.
constexpr ProgramErrorCause help_errors[] = {
    {2, "немає DETAILS.ORI у поточній теці"},
    {3, "символьне посилання на місці DETAILS.ORI веде крізь щось, що не є текою"},
    {4, "вичерпано межу відкритих файлів процесу або системи"},
    {5, "немає прав на читання DETAILS.ORI, або на його місці стоїть тека"},
    {106, "у DETAILS.ORI кількість тестів чи число в заголовку тесту (n, оптимальний час, бали) — "
          "не число"},
    {162, "інша помилка введення-виведення, про яку повідомила система (збій диска під час "
          "читання DETAILS.ORI чи DETAILS.SOL, петля символьних посилань на місці DETAILS.ORI)"},
};

constexpr ProgramHelp program_help = {
    "details_checker",
    help_description,
    test_checker_console_help,
    "DETAILS.SOL лише з LF (як пише редактор Linux) — один рядок: «Помилка в рядку 1». З "
    "DETAILS.ORI лише з LF таблиця часів читається хибно, і правильна відповідь не проходить.",
    "Не більше 20 тестів і 50 деталей у тесті (більше — повідомлення про файл DETAILS.ORI). "
    "Рядок береться не довшим за 255 символів, решта пропускається. Числа — молодші 16 бітів "
    "прочитаного значення, без знака (0..65535); бали тесту в підсумку — молодші 8 бітів "
    "(0..255).",
    help_errors,
    sizeof help_errors / sizeof help_errors[0],
};

}  // namespace

int main(int argc, char** argv) {
    check_program_arguments(argc, argv, program_help);
    run_checker(frame);
}
