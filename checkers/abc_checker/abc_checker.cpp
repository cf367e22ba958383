// abc_checker: judges the answer to the task "ABC", the first line of
// "ABC.SOL". It is accepted when it is exactly 75 bytes long and square-free
// (no block directly followed by an equal block); a rejected answer is shown
// again with the first such pair in yellow and light magenta. No key wait.
#include <cstdint>

#include "abc_state.h"
#include "code_page.h"
#include "console.h"
#include "program_arguments.h"

namespace {

constexpr ShortString accepted_message = cp1125("Задача розв'язана вірно");
constexpr ShortString rejected_message = cp1125("Задача розв'язана невірно.");

constexpr uint8_t white_on_black = 15;
constexpr uint8_t yellow_on_black = 14;
constexpr uint8_t light_magenta_on_black = 13;

// Positions and counts of the display lie between 0 and 76; like all of the
// program's arithmetic they are tested against the 16-bit range all the same.
int16_t checked_position(int32_t value) {
    if (value < INT16_MIN || value > INT16_MAX) run_time_error(215);
    return static_cast<int16_t>(value);
}

void show_piece(int32_t start, int32_t count) {
    write_text(console_output, copy_substring(answer_text, checked_position(start), checked_position(count)));
}

void show_rejected_answer() {
    write_text(console_output, rejected_message);
    end_line(console_output);
    end_line(console_output);
    write_text(console_output, answer_text);
    end_line(console_output);

    const int32_t first_block_start = block_end - 2 * block_length + 1;
    const int32_t second_block_start = block_end - block_length + 1;
    show_piece(1, first_block_start - 1);
    set_text_attribute(yellow_on_black);
    show_piece(first_block_start, block_length);
    set_text_attribute(light_magenta_on_black);
    show_piece(second_block_start, block_length);
    set_text_attribute(white_on_black);
    show_piece(block_end + 1, answer_length - block_end);
}

constexpr char help_description[] =
    "Перевіряє відповідь задачі ABC — перший рядок ABC.SOL: її прийнято, коли в ній\n"
    "рівно 75 символів і жоден блок не стоїть поряд з рівним йому блоком; інакше\n"
    "перша така пара блоків показується в кольорі. Програма не приймає аргументів\n"
    "і працює з файлом поточної теки.\n"
    "\n"
    "Файли:\n"
    "  ABC.SOL  читає: перший рядок, не більше 100 символів; жодного файлу не пише\n";

constexpr char help_console[] =
    "  Вердикт — на керуючий термінал (/dev/tty), екран спершу очищається. Без\n"
    "  термінала (setsid, cron, CI) текст іде у стандартний потік помилок без\n"
    "  кольорів. Клавіші програма не чекає. Стандартний вивід отримує лише звіт\n"
    "  про помилку виконання.\n";

// It only opens and reads ABC.SOL; its positions stay within 0..76, so the
// 16-bit test above never stops it with 215.
constexpr ProgramErrorCause help_errors[] = {
    {2, "немає ABC.SOL у поточній теці"},
    {3, "символьне посилання на місці ABC.SOL веде крізь щось, що не є текою"},
    {4, "вичерпано межу відкритих файлів процесу або системи"},
    {5, "немає прав на читання ABC.SOL, або на його місці стоїть тека"},
    {162, "інша помилка введення-виведення, про яку повідомила система (збій диска, петля "
          "символьних посилань на місці ABC.SOL)"},
};

constexpr ProgramHelp program_help = {
    "abc_checker",
    help_description,
    help_console,
    "Рядок ABC.SOL, що закінчується лише LF, має 76 символів (LF — сімдесят шостий), тож "
    "правильну відповідь не прийнято.",
    "Читається не більше 100 символів першого рядка; прийнята відповідь має рівно 75.",
    help_errors,
    sizeof help_errors / sizeof help_errors[0],
};

}  // namespace

int main(int argc, char** argv) {
    check_program_arguments(argc, argv, program_help);
    open_console();
    clear_screen();
    set_text_attribute(white_on_black);

    open_for_reading(answer_file, "ABC.SOL");
    answer_text = read_string(answer_file, answer_capacity);
    close_file(answer_file);

    if (is_valid_answer()) {
        write_text(console_output, accepted_message);
        end_line(console_output);
    } else {
        show_rejected_answer();
    }
    terminate(0);
}
