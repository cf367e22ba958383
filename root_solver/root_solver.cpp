// root_solver, the jury's reference solver of "SQROOT".
//
// For each test of SQROOT.DAT, a number N and a count D of decimal places,
// it writes to SQROOT.SOL the square root of N cut off after D places. The
// root is exact: Newton steps improve the fraction x / y from 2^(b div 2) / 1
// (b the binary length of N) until it is close enough, then the integer part
// and each digit are the number of times y can be taken from what is left.
#include <cstdint>

#include "big_natural.h"
#include "console.h"
#include "program_arguments.h"
#include "solver_input.h"
#include "solver_state.h"
#include "text_file.h"

namespace {

// The starting fraction 2^(bit_length div 2) / 1 and the number of steps.
void choose_starting_point() {
    choose_step_count();
    set_from_word(numerator, initial_guess);
    set_from_word(denominator, 1);
    set_from_word(next_numerator, 0);
    set_from_word(next_denominator, 0);
}

// x / y := (x^2 + N y^2) / (2 x y), the fraction never reduced.
void run_newton_steps() {
    for (uint16_t step = 0; step < iteration_count; ++step) {
        multiply(numerator, numerator, next_denominator);
        multiply(denominator, denominator, next_numerator);
        multiply_by_word(next_numerator, radicand);
        add_to(next_numerator, next_denominator);
        multiply(numerator, denominator, next_denominator);
        multiply_by_word(next_denominator, 2);
        copy_to(next_denominator, denominator);
        copy_to(next_numerator, numerator);
    }
}

// The integer part, the point and the D digits. All digits are found before
// the line is begun, so a stop while finding them leaves nothing of it.
void write_root_line() {
    digit_count = subtract_while_at_most(numerator, denominator);
    const uint16_t integer_part = digit_count;
    // For N = 0 each step halves the fraction and leaves 1 / 2^k, whose
    // digits are not those of the root 0: the remainder is dropped.
    if (radicand == 0) set_from_word(numerator, 0);
    extract_decimal_digits(numerator, denominator, decimal_places, decimal_digits);

    write_integer(output_file, integer_part);
    write_char(output_file, '.');
    for (uint16_t i = 0; i < decimal_places; ++i) {
        digit_count = decimal_digits[i];
        write_integer(output_file, digit_count);
    }
    end_line(output_file);
}

constexpr char help_description[] =
    "Еталонний розв'язувач задачі SQROOT: для кожного тесту з SQROOT.DAT пише у\n"
    "SQROOT.SOL квадратний корінь з N, відтятий (не округлений) після D знаків.\n"
    "Програма не приймає аргументів, працює з файлами поточної теки і на екран\n"
    "нічого не пише.\n"
    "\n"
    "Файли:\n"
    "  SQROOT.DAT  читає: кількість тестів, далі для кожного тесту рядок з N і\n"
    "              рядок з D (число — перше в рядку, решта рядка пропускається)\n"
    "  SQROOT.SOL  створює або очищає і пише: рядок на тест — ціла частина, «.»,\n"
    "              рівно D цифр і CR LF. Це й ім'я відповіді учасника: не\n"
    "              запускайте програму в теці з розв'язками.\n";

// Opening SQROOT.DAT and creating SQROOT.SOL, reading and writing them, the
// numbers of SQROOT.DAT, memory and the 16-bit limits of the number code.
constexpr ProgramErrorCause help_errors[] = {
    {2, "немає SQROOT.DAT у поточній теці"},
    {3, "символьне посилання на місці SQROOT.DAT чи SQROOT.SOL веде крізь щось, що не є текою"},
    {4, "вичерпано межу відкритих файлів процесу або системи"},
    {5, "немає прав на читання SQROOT.DAT чи на створення і запис SQROOT.SOL, або на місці "
        "одного з них стоїть тека"},
    {101, "диск заповнений або вичерпано дискову квоту під час запису SQROOT.SOL"},
    {106, "у SQROOT.DAT там, де програма читає число (кількість тестів, N, D), стоїть щось інше"},
    {150, "SQROOT.SOL створюється на файловій системі лише для читання"},
    {162, "інша помилка введення-виведення, про яку повідомила система (збій диска, петля "
          "символьних посилань на місці SQROOT.DAT чи SQROOT.SOL)"},
    {203, "системі забракло пам'яті для чисел кореня"},
    {215, "завелике D у SQROOT.DAT (при N=65535 від D=10919)"},
};

constexpr ProgramHelp program_help = {
    "root_solver",
    help_description,
    nullptr,  // it writes nothing to the console
    "SQROOT.DAT лише з LF (як пише редактор Linux) — один рядок: після кількості тестів "
    "пропускається весь файл, і кожен тест дає рядок «0.».",
    "Кількість тестів, N і D — молодші 16 бітів прочитаного числа, без знака (0..65535). "
    "Для N = 65535 найбільше D, що завершується, — 10918.",
    help_errors,
    sizeof help_errors / sizeof help_errors[0],
};

}  // namespace

int main(int argc, char** argv) {
    check_program_arguments(argc, argv, program_help);
    install_immediate_break();
    open_for_reading(data_file, "SQROOT.DAT");
    create_for_writing(output_file, "SQROOT.SOL");
    test_count = read_number_line();
    for (uint32_t test = 1; test <= test_count; ++test) {
        radicand = read_number_line();
        decimal_places = read_number_line();
        choose_starting_point();
        run_newton_steps();
        write_root_line();
    }
    close_file(data_file);
    close_file(output_file);
    terminate(0);
}
