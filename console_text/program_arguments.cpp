// --help, --version and the refusal of every other argument.
#include "program_arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run_time_errors.h"

#ifndef JUDGING_PACKAGE_VERSION
#error "JUDGING_PACKAGE_VERSION comes from the build: the version of project()"
#endif

namespace {

// Answers the command line before a program does its work. With no argument, control returns to
// the caller; otherwise the process ends here, with code 0, 1 or 64. The help mixes hand-laid
// text, printed as it stands, with paragraphs that are wrapped by counting UTF-8 characters rather
// than bytes. Help and version text collects in stdout's buffer, so success is decided only after
// the final flush.
constexpr int usage_exit_code = 64;
constexpr int write_failure_exit_code = 1;
constexpr int line_width = 78;
constexpr int paragraph_indent = 2;
constexpr int entry_text_column = 9;

constexpr char line_end_rule[] =
    "Рядок закінчується байтом CR (13); LF (10) одразу після CR належить до того ж кінця рядка, "
    "а окремий LF — звичайний байт рядка. Байт 26 (Ctrl-Z) закінчує текст.";

// Printed unwrapped, so line breaks and indents are part of the text. It repeats the values of
// usage_exit_code and write_failure_exit_code, which must change together with it.
constexpr char exit_codes[] =
    "  0      нормальне завершення, хоч би якими були вердикти\n"
    "  1      довідку чи версію не вдалося записати у стандартний вивід\n"
    "  NNN    зупинка з помилкою виконання номер NNN (нижче); у стандартний вивід\n"
    "         іде рядок «Runtime error NNN at XXXX:XXXX.»\n"
    "  64     неправильний аргумент командного рядка; жоден файл не відкрито\n"
    "  255    перерва Ctrl-C\n";

// UTF-8 continuation bytes have the form 10xxxxxx. For the two-byte letter D0 A0, only A0 gives
// 0x80 under the mask, so the letter counts once.
bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Columns taken by the first count bytes of UTF-8 text.
int columns_of(const char* text, int count) {
    int columns = 0;
    for (int i = 0; i < count; ++i) {
        if (!is_continuation_byte(text[i])) ++columns;
    }
    return columns;
}

// Writes text word by word from column `column` (the cursor is there
// already), breaking lines before line_width; each further line starts at
// continuation_column.
void write_wrapped(const char* text, int column, int continuation_column) {
    const char* word = text;
    bool first_word = true;
    while (*word != '\0') {
        int length = 0;
        while (word[length] != '\0' && word[length] != ' ') ++length;
        const int width = columns_of(word, length);
        if (!first_word) {
            // The 1 is the separating space. From column 70 a 7-column word ends exactly at 78 and
            // stays, while an 8-column word would reach 79 and moves down. A word wider than the
            // line is never split and runs past the edge.
            if (column + 1 + width > line_width) {
                std::printf("\n%*s", continuation_column, "");
                column = continuation_column;
            } else {
                std::fputc(' ', stdout);
                ++column;
            }
        }
        std::fwrite(word, 1, static_cast<size_t>(length), stdout);
        column += width;
        first_word = false;
        word += length;
        while (*word == ' ') ++word;
    }
    std::fputc('\n', stdout);
}

void write_paragraph(const char* text) {
    std::printf("%*s", paragraph_indent, "");
    write_wrapped(text, paragraph_indent, paragraph_indent);
}

void print_help(const ProgramHelp& help) {
    std::fputs(help.description, stdout);
    if (help.console != nullptr) {
        std::fputs("\nКонсоль:\n", stdout);
        std::fputs(help.console, stdout);
    }

    std::fputs("\nКінці рядків:\n", stdout);
    write_paragraph(line_end_rule);
    write_paragraph(help.line_end_effect);

    std::fputs("\nОбмеження:\n", stdout);
    write_paragraph(help.limits);

    std::fputs("\nКоди завершення:\n", stdout);
    std::fputs(exit_codes, stdout);

    std::fputs("\nНомери помилок виконання:\n", stdout);
    // The size is in bytes, and Cyrillic letters take two each; snprintf cuts a longer entry at
    // 511 bytes plus the terminator.
    char entry[512];
    for (int i = 0; i < help.error_count; ++i) {
        const ProgramErrorCause& cause = help.errors[i];
        const RunTimeErrorMeaning* error = find_run_time_error_meaning(cause.number);
        // A number missing from the shared table is left out of the help without a message.
        if (error == nullptr) continue;
        std::snprintf(entry, sizeof entry, "%s: %s", error->meaning, cause.usual_cause);
        // The number is left-aligned in 9 - 2 = 7 columns after the indent of 2, so the text
        // starts at column 9, where write_wrapped is told the cursor stands.
        std::printf("%*s%-*u", paragraph_indent, "", entry_text_column - paragraph_indent,
                    static_cast<unsigned>(cause.number));
        write_wrapped(entry, entry_text_column, entry_text_column);
    }

    std::fputs("\nПараметри:\n"
               "  --help     ця довідка\n"
               "  --version  назва і версія програми\n",
               stdout);
}

// Ends the program after --help or --version. Output that never reached its
// file (a full disk, a closed descriptor) must not pass for a success: the
// failure gets one line on standard error and exit code 1, as with any tool.
[[noreturn]] void end_after_output(const char* name) {
    const bool flush_failed = std::fflush(stdout) != 0;
    // Saved at once, because later library calls may change errno before strerror reads it.
    const int failure = errno;
    // ferror also catches a write that failed earlier, when the buffer filled up; its errno may be
    // long overwritten, so that message gives no reason.
    if (flush_failed || std::ferror(stdout)) {
        if (flush_failed) {
            std::fprintf(stderr, "%s: не вдалося записати у стандартний вивід: %s\n", name,
                         std::strerror(failure));
        } else {
            std::fprintf(stderr, "%s: не вдалося записати у стандартний вивід\n", name);
        }
        std::exit(write_failure_exit_code);
    }
    std::exit(0);
}

}  // namespace

void check_program_arguments(int argc, char** argv, const ProgramHelp& help) {
    if (argc <= 1) return;
    // Requiring argc == 2 means that --help followed by another word is refused with code 64 as
    // well.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_help(help);
        end_after_output(help.name);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", help.name, JUDGING_PACKAGE_VERSION);
        end_after_output(help.name);
    }
    std::fprintf(stderr, "%s не приймає аргументів; використання: %s [--help | --version]\n", help.name,
                 help.name);
    std::exit(usage_exit_code);
}
