// jury: the jury's tool around the four judging programs. `check` proves a
// task folder's reference files right before the contest, `solve` writes a
// correct answer file from a reference, `prepare` writes the reference from
// the tests and their points, `judge` judges a room of contestants' folders
// with the real checkers into a results table, and `contest` judges a whole
// contest folder into its standings.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <system_error>

#include "comma_list.h"
#include "commands.h"
#include "interruption.h"
#include "reference_reading.h"
#include "saved_names.h"
#include "scratch_folder.h"

namespace {

// Task names travel as text while CLI11 parses: a validator from one_of accepts or rewrites them,
// and only after a successful parse does main turn them into Task with at(), which therefore finds
// its key. The keys must stay lower case, because a name typed in any case is lowered before it is
// looked up here.
const std::map<std::string, Task> task_names = {
    {"sqroot", Task::sqroot}, {"details", Task::details}, {"abc", Task::abc}};
// Matched exactly, so CRLF in capitals is refused. repair_setting looks the accepted text up again
// with at(), so the validator and that lookup must go on using the same table.
const std::map<std::string, LineEnds> line_end_names = {{"as-is", LineEnds::as_is}, {"crlf", LineEnds::crlf}};

// The whole tool on one page: the end of --help, and so of the manual page.
const char* const overview =
    "Що робить кожна команда:\n"
    "  jury check [ТЕКА]\n"
    "      Перевіряє еталонні файли SQROOT.DAT, SQROOT.ORI і DETAILS.ORI теки\n"
    "      (типово поточної) так, як їх читають програми перевірки. Кожна\n"
    "      проблема — рядок ШЛЯХ:РЯДОК: повідомлення на стандартному виводі.\n"
    "      Потім пробний запуск: правильні відповіді мають отримати всі бали\n"
    "      від справжніх root_checker і details_checker.\n"
    "  jury solve ЗАДАЧА [ТЕКА]\n"
    "      Пише на стандартний вивід правильну відповідь учасника (SQROOT.SOL,\n"
    "      DETAILS.SOL, ABC.SOL) задачі sqroot, details або abc, з рядками,\n"
    "      що закінчуються CR LF.\n"
    "  jury prepare ЗАДАЧА ТЕКА\n"
    "      Пише еталон журі з тестів і балів: sqroot --points СПИСОК — SQROOT.ORI\n"
    "      з SQROOT.DAT (рядки відповідей пише root_solver); details --points\n"
    "      СПИСОК — DETAILS.ORI з DETAILS.DAT (з найменшим можливим часом\n"
    "      кожного тесту); details --from-reference — DETAILS.DAT з DETAILS.ORI.\n"
    "      СПИСОК: бали кожного тесту через кому (10,20,30) або одне число для\n"
    "      всіх. Наявний файл переписує лише з --force. Потім перевіряє теку,\n"
    "      як jury check. DETAILS.DAT — вхід програм учасників: кількість\n"
    "      тестів, далі для кожного n окремим рядком і n рядків по n цілих чисел\n"
    "      через пропуск (рядок верстата, стовпець деталі), кінці рядків CR LF.\n"
    "  jury judge ЗАДАЧА ЕТАЛОННА_ТЕКА ТЕКА_УЧАСНИКА...\n"
    "      Спершу перевіряє еталон задачі, як jury check (з проблемами нікого\n"
    "      не перевіряє), потім SQROOT.SOL, DETAILS.SOL або ABC.SOL кожного\n"
    "      учасника справжньою програмою перевірки в окремій тимчасовій теці й\n"
    "      виводить таблицю балів (також --csv, --json, --xlsx). Подробиці:\n"
    "      jury judge --help.\n"
    "  jury contest ТЕКА_ЗМАГАННЯ\n"
    "      Перевіряє еталонні файли всіх задач, потім кожного учасника теки\n"
    "      room/ у кожній задачі й виводить таблицю місць (також --csv,\n"
    "      --json, --html, --xlsx). Подробиці: jury contest --help.\n"
    "  jury run ЗАДАЧА ЕТАЛОННА_ТЕКА ТЕКА_УЧАСНИКА...\n"
    "      Знаходить програму учасника (sqroot.cpp, .c, .pas, .py ...), компілює\n"
    "      й запускає її в пісочниці bubblewrap з лімітами часу й пам'яті, а\n"
    "      записаний нею файл відповіді перевіряє, як jury judge. Подробиці:\n"
    "      jury run --help.\n"
    "  jury accounts ТЕКА_ЗМАГАННЯ ДІЯ [ІМ'Я...]\n"
    "      Облікові записи учасників і журі для jury serve (ДІЯ: add, import,\n"
    "      reset, list); паролі показує лише тоді, коли їх створено (також\n"
    "      --csv і картки --slips). Подробиці: jury accounts --help.\n"
    "  jury serve ТЕКА_ЗМАГАННЯ\n"
    "      Сервер змагання в мережі аудиторії: сторінки учасників і журі,\n"
    "      посилки з квитанціями, остання посилка кожного в room/, щоб потім\n"
    "      перевірити її jury contest. Подробиці: jury serve --help.\n"
    "\n"
    "Крім jury prepare, jury accounts і jury serve, jury лише читає теки\n"
    "журі й учасників і нічого в них не змінює.\n"
    "Програми перевірки шукає поруч із собою, потім у PATH.\n"
    "\n"
    "Кінці рядків: програми перевірки закінчують рядок на CR (байт 13), LF\n"
    "одразу після нього належить до кінця рядка, а самотній LF — звичайний\n"
    "символ. Файл із кінцями рядків LF (як його зберігає редактор Linux)\n"
    "читається як один рядок: jury check показує такі файли, а\n"
    "jury judge --line-ends crlf перевіряє копію з кінцями CR LF; відповідь,\n"
    "яку записала програма учасника (jury run), так перевіряють типово.\n"
    "Так само jury називає BOM і UTF-16 (--repair bom,utf16 перевіряє копію\n"
    "без них) і бере файл, назва якого відрізняється лише регістром літер.\n"
    "\n"
    "Межі: 20 тестів, 50 деталей, рядки до 255 символів, числа — як їхні\n"
    "молодші 16 бітів.\n"
    "\n"
    "Коди завершення:\n"
    "  0  усе гаразд: проблем не знайдено, кожен учасник має суму\n"
    "  1  jury check (і jury prepare після запису) знайшов проблеми;\n"
    "     jury judge: у когось немає суми\n"
    "     (програма перевірки зупинилася з помилкою виконання, аварійно\n"
    "     завершилася чи перевищила ліміт часу); jury contest: еталонні\n"
    "     файли мають проблеми або таблиця попередня (є «?»)\n"
    "  2  робота неможлива: немає теки чи файлу, хибний параметр, тести\n"
    "     чи бали, яких не вміщує еталон (jury prepare тоді нічого не пише),\n"
    "     немає потрібної програми перевірки або її не вдається\n"
    "     запустити, не вдається зробити чи заповнити тимчасову теку,\n"
    "     бракує ресурсів машини (відкритих файлів, пам'яті), не вдається\n"
    "     записати файл результатів чи стандартний вивід (jury judge тоді\n"
    "     зупиняє перевірку без таблиці, і ніхто не отримує за це нуля)\n"
    "\n"
    "Теки учасників краще давати як room/* або після --: тека з назвою,\n"
    "схожою на параметр, інакше стане параметром.";

// One string for both uses: speak_ukrainian makes it the default group of options, and add_command
// gives it to each command's help flag. Two different texts would split the help into two
// headings.
const std::string options_group = "Параметри";
// Counted in characters, not bytes. The formatter pads names up to this column, and wrapped starts
// its own count here, so both must use this one constant or descriptions would run past the right
// edge.
constexpr size_t help_column = 30;

// Text width of a UTF-8 string: its characters (no wide ones are used).
size_t characters_in(std::string_view text) {
    // A UTF-8 continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80; counting
    // the other bytes counts characters. The word «так» is 6 bytes, 3 of them continuations, which
    // gives 3. Combining marks would count as characters of their own.
    size_t count = 0;
    for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
    return count;
}

// CLI11 pads the left column by bytes and never wraps a description;
// Ukrainian takes two bytes a letter. Here the padding counts characters,
// names are separated by ", " and descriptions wrap within 79 columns.
// Every command's arguments are shown the same way, whoever adds them: the
// name as the usage line gives it (ТЕКА_УЧАСНИКА... for one or more), and a
// required one says so at the end of its description in plain words, where
// CLI11 would put its own label after the name.
class UkrainianFormatter : public CLI::Formatter {
public:
    // Joins the names, the value label from make_option_opts and the description from
    // make_option_desc into one entry. Only the description is wrapped; the left part is never
    // broken.
    std::string make_option(const CLI::Option* option, bool is_positional) const override {
        std::string name = make_option_name(option, is_positional);
        // After the insertion the comma is followed by the new space, so the search resumes two
        // places on. -h,--help becomes -h, --help, and an option with a single name passes through
        // unchanged.
        for (size_t comma = name.find(','); comma != std::string::npos; comma = name.find(',', comma + 2)) {
            name.insert(comma + 1, " ");
        }
        std::string line = "  " + name + make_option_opts(option);
        const size_t width = characters_in(line);
        // A left part of 30 characters or more would leave no gap before the description, so that
        // starts on a line of its own. For "  -h, --help", 12 characters wide, 18 spaces follow;
        // at 29 characters there is still one. The comparison also keeps the unsigned subtraction
        // from wrapping.
        line += width >= help_column ? "\n" + std::string(help_column, ' ') : std::string(help_column - width, ' ');
        return line + wrapped(make_option_desc(option)) + "\n";
    }

    // Text set explicitly on the option wins over everything else. Otherwise the value's label is
    // shown, and it is left out for flags, which take no value, and for arguments given
    // type_name(""), whose own name already says what they are.
    std::string make_option_opts(const CLI::Option* option) const override {
        if (!option->get_option_text().empty()) return " " + option->get_option_text();
        std::string text;
        if (option->get_type_size() != 0 && !option->get_type_name().empty()) text += " " + option->get_type_name();
        // CLI11 marks an option without an upper count by this maximum, as it does when the target
        // is a vector. The dots touch a positional's name but stand apart from a named option's
        // label.
        if (option->get_expected_max() == CLI::detail::expected_max_vector_size) text += option->get_positional() ? "..." : " ...";
        return text;
    }

    // Adds the remark to the description rather than to the left column, so it is wrapped with the
    // rest of the text and does not widen the names.
    std::string make_option_desc(const CLI::Option* option) const override {
        std::string text = option->get_description();
        if (!option->get_required()) return text;
        const bool several = option->get_expected_max() == CLI::detail::expected_max_vector_size;
        return text + (several ? " (треба вказати; можна кілька)" : " (треба вказати)");
    }

    std::string make_subcommand(const CLI::App* command) const override {
        std::string line = "  " + command->get_display_name();
        // The subtraction is unsigned, so a command's name with its two-space indent must be
        // shorter than help_column. The longest now, accounts, takes 10 of the 30 characters; a
        // name of 28 or more would need the line break that make_option has.
        line += std::string(help_column - characters_in(line), ' ');
        return line + wrapped(command->get_description()) + "\n";
    }

private:
    // The last column a line may reach. With descriptions starting after 30 characters, 49 are
    // left for the text of each line.
    static constexpr size_t text_width = 79;

    // Fills lines greedily, word by word. The caller must already have brought the line to
    // help_column, since column starts there and counts the characters written so far. Only spaces
    // separate words: a line break inside the text would be counted as an ordinary character and
    // upset the count.
    static std::string wrapped(const std::string& text) {
        std::string result;
        size_t column = help_column;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(start, end - start);
            const size_t length = characters_in(word);
            // The 1 stands for the space before the word. At column 73 a word of 5 ends at 79 and
            // fits; at column 74 it would end at 80 and moves down. The first test keeps a word
            // longer than 49 characters from producing an empty line: it is put alone on a line
            // and runs over.
            if (column > help_column && column + 1 + length > text_width) {
                result += "\n" + std::string(help_column, ' ');
                column = help_column;
            } else if (column > help_column) {
                // The space is written before a word, and only when the word stays on the line, so
                // a line broken by the branch above does not end in a space.
                result += ' ';
                ++column;
            }
            result += word;
            column += length;
            // Steps over the space just found. After the last word end is the text's size, so
            // start passes it and the loop ends.
            start = end + 1;
        }
        return result;
    }
};

// Must run before the help flag is set and before any command is added: CLI11 copies the
// formatter, the option defaults and the group into a subcommand when it is made, and option
// defaults reach only options added later.
void speak_ukrainian(CLI::App& app) {
    app.formatter(std::make_shared<UkrainianFormatter>());
    // The same object that was just installed, shared with every subcommand, so labels set through
    // this pointer apply to the help of all of them.
    auto formatter = app.get_formatter();
    formatter->label("Usage", "Використання");
    formatter->label("OPTIONS", "ПАРАМЕТРИ");
    formatter->label("SUBCOMMAND", "КОМАНДА");
    formatter->label("SUBCOMMANDS", "КОМАНДИ");
    formatter->label("Positionals", "Аргументи");
    formatter->column_width(help_column);
    // "Options" and "Subcommands" are not labels but the default groups of
    // options and subcommands: each gets a Ukrainian group instead.
    app.option_defaults()->group(options_group);
    // The app's own group is inherited by its subcommands, and the help of the app lists them
    // under that group's name. That is why the heading is set on the parent and not on each
    // command.
    app.group("Команди");
}

// A subcommand's help flag is made before it takes its parent's defaults.
CLI::App* add_command(CLI::App& app, const std::string& name, const std::string& description) {
    // The app owns the command; the pointer returned is a plain one that main tests after parsing,
    // so it is valid only as long as app lives.
    CLI::App* command = app.add_subcommand(name, description);
    command->get_help_ptr()->group(options_group);
    return command;
}

// With any, the typed text is lowered before the lookup, so it suits only tables whose keys are
// all lower case.
enum class LetterCase { exact, any };

// One of the names of a table, with a Ukrainian message for anything else.
// In any case, the name is taken as the table spells it.
template <typename Value>
CLI::Validator one_of(const std::map<std::string, Value>& names, const std::string& what,
                      LetterCase letter_case = LetterCase::exact) {
    // The list of allowed names is built once, when the validator is made, in the map's sorted
    // order: for the tasks it reads abc, details, sqroot. The parameter what begins with the
    // ending of the adjective, so «а задача» gives «невідома задача» and «ий спосіб» gives
    // «невідомий спосіб».
    std::string listed;
    for (const auto& [name, value] : names) listed += (listed.empty() ? "" : ", ") + name;
    // The table is captured by reference and read only at parsing, so it must outlive the
    // validator; the callers pass tables at namespace scope or static ones. The rest is captured
    // by value, since it dies with this call.
    return CLI::Validator(
        [&names, what, listed, letter_case](std::string& text) -> std::string {
            const std::string name = letter_case == LetterCase::any ? lower_ascii(text) : text;
            if (names.count(name) != 0) {
                // Matters when the validator is installed with transform: SQROOT is stored as
                // sqroot, the spelling that main looks up. Installed with check, CLI11 works on a
                // copy and the text given is kept.
                text = name;
                // To CLI11 an empty string from a validator means that the value is accepted; any
                // other text is the error message.
                return {};
            }
            return "невідом" + what + " «" + printable(text, 40) + "»: має бути " + listed;
        },
        "");
}

// --repair: a comma-separated list of what to repair in the copies judged.
const std::map<std::string, bool RepairChoice::*> repair_names = {
    {"bom", &RepairChoice::bom}, {"utf16", &RepairChoice::utf16}, {"crlf", &RepairChoice::crlf}};

// Only checks the words and stores nothing. It splits the text with the same comma_separated as
// repair_choice does later, so every word that passes here is found there.
CLI::Validator repair_list() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            for (const std::string& word : comma_separated(text)) {
                if (repair_names.count(word) == 0) {
                    // The message quotes the whole list, not the one wrong word, and starts with
                    // the option's name, so usage_error does not put the name before it a second
                    // time.
                    return "--repair «" + printable(text, 40) + "»: має бути список через кому з bom, utf16, crlf";
                }
            }
            return {};
        },
        "");
}

// Expects a list that repair_list has accepted, as at() throws on an unknown word. Naming a repair
// twice changes nothing.
RepairChoice repair_choice(const std::string& list) {
    RepairChoice choice;
    if (list.empty()) return choice;
    // The table holds pointers to members, and the call to at() binds tighter than .*, so each
    // word sets one field of choice. For bom,crlf those two become true, and utf16 keeps the value
    // it was made with.
    for (const std::string& word : comma_separated(list)) choice.*repair_names.at(word) = true;
    return choice;
}

// The options that judge, contest and run share (solve takes the task
// too): each named and checked here alone; a command that words one for
// its own judging gives the words.

// ЗАДАЧА: sqroot, details or abc, in any case.
void add_task_argument(CLI::App* command, std::string& task) {
    // Installed with transform, not check, because the lowered name has to reach the string for
    // main's at(). The option writes through the reference given, here as in the other helpers, so
    // the target must still be alive when the command line is parsed.
    command->add_option("ЗАДАЧА", task, "задача: sqroot, details або abc (у будь-якому регістрі)")
        ->required()
        ->type_name("")
        ->transform(one_of(task_names, "а задача", LetterCase::any));
}

// --skip-reference-check, described as what the command then goes without.
void add_skip_reference_check(CLI::App* command, bool& skip, const std::string& description) {
    command->add_flag("--skip-reference-check", skip, description);
}

// --line-ends and --repair as text, until the setting they give is made.
struct RepairOptionsText {
    // An empty string means that the option was not given; repair_setting relies on this to leave
    // the matching part of the setting untouched.
    std::string line_ends, repair;
};

// Separate from add_repair_options because jury run offers the line ends but not --repair. The
// accepted word stays as text until repair_setting turns it into a LineEnds.
void add_line_ends_option(CLI::App* command, std::string& line_ends, const std::string& description) {
    command->add_option("--line-ends", line_ends, description)->type_name("СПОСІБ")->check(one_of(line_end_names, "ий спосіб"));
}

// Both, as the commands that judge handed-in answers take them.
void add_repair_options(CLI::App* command, RepairOptionsText& given, const std::string& precedence,
                        const std::string& line_ends_default = "as-is (типово): як надіслано") {
    // The texts differ by command: precedence is appended to both descriptions, so contest can say
    // what its options outweigh, and line_ends_default replaces the words about the default where
    // that depends on how the answer was handed in.
    add_line_ends_option(command, given.line_ends, line_ends_default + "; crlf: самотній LF копії стає CR LF" + precedence);
    command->add_option("--repair", given.repair,
                        "що виправити в копії відповіді, через кому: bom (прибрати BOM), utf16 (текст UTF-16 із "
                        "символів ASCII — по байту на символ), crlf (як --line-ends crlf); лише точне перетворення, "
                        "і кожне дає примітку" + precedence)
        ->type_name("СПИСОК")
        ->check(repair_list());
}

// None, said, when the two contradict each other.
std::optional<RepairSetting> repair_setting(const RepairOptionsText& given, const std::string& command) {
    // Called after parsing, when both texts have passed their validators. An option that was not
    // given leaves its field as RepairSetting starts it, so whoever takes the setting can still
    // apply another source or a default.
    RepairSetting setting;
    if (!given.repair.empty()) setting.repair = repair_choice(given.repair);
    if (!given.line_ends.empty()) setting.line_ends = line_end_names.at(given.line_ends);
    // Only this pair conflicts: one option asks to keep the line ends and the other to change
    // them. crlf given by both options agrees, and as-is together with bom or utf16 concerns
    // different things. No validator could catch it, since each sees one option alone.
    if (setting.line_ends == LineEnds::as_is && setting.repair && setting.repair->crlf) {
        std::cerr << "jury: --line-ends as-is і --repair crlf суперечать одне одному (довідка: jury " << command
                  << " --help)\n";
        // The message is already written, so callers just return exit_cannot_work without a word
        // of their own.
        return std::nullopt;
    }
    return setting;
}

// strtod stops at the first character it cannot use, so the number counts only if it reached the
// end of the text: 1.5 passes, 10s does not. An empty text leaves end at the start and is refused,
// as are 0 and -1 by the last test.
const CLI::Validator positive_number(
    [](std::string& text) -> std::string {
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && *end == '\0' && value > 0) return {};
        return "«" + printable(text, 40) + "» не є додатним числом";
    },
    "");

// A whole number of an option: decimal digits only (no sign, which the
// conversion to an unsigned number would wrap), from lowest to largest.
// Leading zeros are dropped, as CLI11 would read them as an octal number.
CLI::Validator whole_number(std::string option, uintmax_t lowest, uintmax_t largest, std::string range_text) {
    // Captures by copy, because option and range_text are parameters that are gone by the time
    // CLI11 runs the validator. It has to be installed with transform, or the shortened text would
    // be thrown away.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // The limit of 20 characters applies to the text as typed, leading zeros included. A
            // sign, a space or a decimal point makes it fail, and so does an empty text, although
            // significant below would then be 0.
            const bool digits = !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
            const size_t first = text.find_first_not_of('0');
            // All zeros leave no first significant digit, so the value is spelled as a single 0:
            // 000 becomes 0, and 0064 becomes 64.
            const std::string significant = first == std::string::npos ? "0" : text.substr(first);
            // Nineteen digits give at most 9999999999999999999, below the 64-bit maximum of
            // 18446744073709551615, so stoull cannot throw for being out of range. A twenty-digit
            // number might not fit and is refused unread.
            if (digits && significant.size() <= 19) {
                const uintmax_t value = std::stoull(significant);
                if (value >= lowest && value <= largest) {
                    text = significant;
                    return {};
                }
            }
            // Begins with the option's name, which usage_error looks for before adding one.
            // range_text is written by the caller and not derived from lowest and largest, so the
            // words and the bounds must be changed together.
            return option + " «" + printable(text, 40) + "»: має бути " + range_text;
        },
        "");
}

// The text after the first ": " of a CLI11 message: what follows the name of
// the argument it is about.
std::string after_name(const std::string& message) {
    // Only the first separator counts, so a colon later in a validator's own words stays in the
    // result. A message without one is returned whole.
    size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Takes the name from the front of a message. Without a colon find gives npos, and the whole
// message is used.
std::string before_colon(const std::string& message) {
    return printable(message.substr(0, message.find(':')), 80);
}

// Every usage error as one Ukrainian line.
std::string usage_error(const CLI::App* app, const CLI::Error& error) {
    // CLI11 calls this from app.exit for a real error and prints what it returns. The kind of the
    // error comes from its class, but the names and values are cut out of CLI11's English message,
    // so these searches depend on that wording. Kinds that are not recognised end in the last
    // branch with the message itself.
    const std::string message = error.what();
    std::string text;
    // CLI11 uses this one class both for a missing command and for a missing argument, so the two
    // are told apart by the message.
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        const std::string required = " is required";
        if (message.find("subcommand") != std::string::npos && app != nullptr && !app->remaining().empty()) {
            // A misspelt command, as in jury chek, is reported by CLI11 as a missing one, with the
            // unknown word left in remaining(). Naming that word helps more than saying that a
            // command is needed.
            text = "невідомий параметр або команда: " + printable(app->remaining().front(), 80);
        } else if (message.find("subcommand") != std::string::npos) {
            // This list is written by hand: a command added in main has to be added here too.
            text = "потрібна команда: check, solve, prepare, judge, contest, run, accounts або serve";
        } else if (message.size() > required.size() && message.ends_with(required)) {
            // Cuts the ending off, so that "ТЕКА is required" leaves ТЕКА. The size test above
            // makes sure that something is left to name.
            text = "бракує аргументу " + printable(message.substr(0, message.size() - required.size()), 80);
        } else {
            text = "бракує обов'язкового аргументу";
        }
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::string extras = after_name(message);
        // Several leftover words come together in one message, and the first decides the wording:
        // a leading hyphen means an unknown option, anything else a surplus argument.
        text = (extras.starts_with("-") ? "невідомий параметр: " : "зайві аргументи: ") + printable(extras, 80);
    } else if (dynamic_cast<const CLI::ValidationError*>(&error)) {
        // The validators here speak Ukrainian already; an option's message
        // is led by the option's name, when it does not say it itself.
        const std::string name = message.substr(0, message.find(": "));
        text = after_name(message);
        // For --time-limit 0 the validator's words lack the option, so the result is «параметр
        // --time-limit: «0» не є додатним числом». For --jobs 0 the text already begins with
        // --jobs and stays as it is. The name of a positional argument has no hyphen and is not
        // added.
        if (name.starts_with("-") && !text.starts_with(name)) text = "параметр " + printable(name, 40) + ": " + text;
    } else if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        // "Could not convert: NAME = VALUE"
        std::string what = after_name(message);
        // The split is at the first " = ", and the value starts three characters later, so a value
        // that itself contains an equals sign is kept whole. If the separator is absent, the rest
        // of the message is shown as the wrong value.
        size_t equals = what.find(" = ");
        text = equals == std::string::npos
                   ? "неправильне значення: " + printable(what, 80)
                   : "значення «" + printable(what.substr(equals + 3), 40) + "» параметра " +
                         printable(what.substr(0, equals), 40) + " не є числом потрібного виду";
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        text = "параметр " + before_colon(message) + " потребує одного значення";
    } else {
        text = "хибний виклик: " + printable(message, 120);
    }
    // The help of the command the error is in: that of its subcommand, once
    // one was named.
    std::string help = "jury --help";
    // get_subcommands() without arguments gives the commands found on the command line, not all
    // that exist. It is empty when the error came before any command was named, and then the
    // general help is offered.
    if (app != nullptr && !app->get_subcommands().empty()) {
        help = "jury " + app->get_subcommands().front()->get_name() + " --help";
    }
    return "jury: " + text + " (довідка: " + help + ")\n";
}

// The exit code of a command whose standard output must have been written
// whole: a table or an answer file cut short by a full disk is not a success.
// A scratch folder left behind is jury's own failure too.
int with_output_written(int exit_code) {
    // The flush comes before the stream is tested: text still in the buffer has not failed yet,
    // and a full disk would show only after the exit code was chosen. Callers pass the finished
    // command's code as the argument, so its output and its scratch folders are already dealt
    // with.
    std::cout.flush();
    const std::vector<std::string> leftovers = scratch_removal_failures();
    for (const std::string& leftover : leftovers) std::cerr << "jury: " << leftover << '\n';
    // The command's own code, 0 or 1, survives only if the output went out and no folder was left.
    // Otherwise it is replaced by exit_cannot_work, even after a successful judging.
    if (std::cout && leftovers.empty()) return exit_code;
    // Tested again because this point is also reached with sound output, when only a scratch
    // folder was left behind.
    if (!std::cout) std::cerr << "jury: не вдалося записати стандартний вивід\n";
    return exit_cannot_work;
}

// The options of the checkers' runs that judge, contest and run share: the
// time limit of one run, the number at once, the largest answer taken.
template <typename Options>
void add_checker_run_options(CLI::App* command, Options& options, const std::string& jobs_counted) {
    // A template because JudgeOptions and ContestOptions are separate types; it needs only the
    // fields time_limit_seconds, jobs and max_size in them. The defaults named in the descriptions
    // are plain text and must match the values those structs start with.
    command->add_option("--time-limit", options.time_limit_seconds, "секунд на один запуск програми перевірки (типово 10)")
        ->type_name("СЕКУНД")
        ->check(positive_number);
    // A typed 0 is refused here, although run_in_pool itself understands 0 as one thread per CPU;
    // leaving the option out keeps the value that options.jobs starts with.
    command->add_option("--jobs", options.jobs,
                        jobs_counted + ", від 1 до 1024 (типово стільки, на скількох процесорах jury може працювати, як рахує nproc)")
        ->type_name("N")
        ->transform(whole_number("--jobs", 1, 1024, "ціле число від 1 до 1024"));
    // Zero is allowed here, unlike in jury serve, whose own --max-size starts from 1. The upper
    // bound and the number in the message both come from largest_max_size; the 1 GiB in words does
    // not.
    command->add_option("--max-size", options.max_size,
                        "найбільший розмір файлу відповіді в байтах, не більше 1073741824 (1 GiB); типово 64 MiB")
        ->type_name("БАЙТІВ")
        ->transform(whole_number("--max-size", 0, largest_max_size,
                                 "ціле число байтів від 0 до " + std::to_string(largest_max_size) + " (1 GiB)"));
}

// One limit of a run: none until the option is given.
template <typename Value>
CLI::Option* add_limit_option(CLI::App* command, const std::string& name, std::optional<Value>& limit,
                              const std::string& description) {
    // The callback runs only when the option is on the command line, so an untouched limit stays
    // empty and can be told from one typed with the default value. It captures limit by reference,
    // so the RunLimits passed in must live until parsing is over.
    return command->add_option_function<Value>(name, [&limit](const Value& value) { limit = value; }, description);
}

// --cpu-limit, --wall-limit, --memory-limit, --output-limit: jury run's
// limits of each run, the ranges and defaults as contest.toml's too.
void add_run_limit_options(CLI::App* command, RunLimits& limits) {
    // The same range text goes into the description and into the validator's message, so the help
    // and the error cannot differ.
    const std::string memory_range = "від 1 до " + std::to_string(largest_memory_mib);
    const std::string output_range = "від 1 до " + std::to_string(largest_output_mib);
    char cpu_default[32];
    // %g drops needless zeros: 2.0 is shown as 2 and 2.5 as 2.5, where std::to_string would print
    // 2.000000. Its six significant digits fit well within the 32 bytes.
    std::snprintf(cpu_default, sizeof cpu_default, "%g", default_cpu_seconds);
    add_limit_option(command, "--cpu-limit", limits.cpu_seconds,
                     "секунд процесорного часу на запуск програми (типово " + std::string(cpu_default) + ")")
        ->type_name("СЕКУНД")
        ->check(positive_number);
    // The default is only described here. Since it depends on the processor limit, nothing is
    // stored when the option is absent, and the empty value leaves the calculation to whoever uses
    // the limits.
    add_limit_option(command, "--wall-limit", limits.wall_seconds, "секунд загального часу на запуск (типово 2 × ЦП + 1)")
        ->type_name("СЕКУНД")
        ->check(positive_number);
    add_limit_option(command, "--memory-limit", limits.memory_mib,
                     "МіБ пам'яті програми, " + memory_range + " (типово " + std::to_string(default_memory_mib) + ")")
        ->type_name("МіБ")
        ->transform(whole_number("--memory-limit", 1, largest_memory_mib, "ціле число МіБ " + memory_range));
    add_limit_option(command, "--output-limit", limits.output_mib,
                     "МіБ усього, що програма може записати (у пісочниці всі файли разом), " + output_range +
                         " (типово " + std::to_string(default_output_mib) + ")")
        ->type_name("МіБ")
        ->transform(whole_number("--output-limit", 1, largest_output_mib, "ціле число МіБ " + output_range));
}

}  // namespace

// Builds every command's options, parses once, then runs the one command chosen. The strings and
// option structs below are targets that CLI11 writes to during the parse, so they are declared
// here, outside any block that ends earlier.
int main(int argc, char** argv) {
    // Comes before the first thing that can print, as the help and the usage errors are written
    // during parsing. with_output_written can report a broken output only if the process survives
    // the failed write.
    write_errors_instead_of_sigpipe();
    CLI::App app{
        "jury — інструмент журі для задач SQROOT, DETAILS і ABC.\n"
        "Перевіряє еталонні файли перед туром, пише правильні відповіді\n"
        "і перевіряє цілу аудиторію учасників справжніми програмами перевірки.\n",
        "jury"};
    // Before set_help_flag, so that the flag created next already falls into the Ukrainian group
    // of options.
    speak_ukrainian(app);
    app.set_help_flag("-h,--help", "показати цю довідку й завершити");
    app.set_version_flag("--version", std::string("jury ") + JURY_VERSION, "показати версію й завершити");
    // Exactly one command, neither none nor two. The dispatch at the end relies on this: once the
    // other commands are ruled out, it takes judge without testing it.
    app.require_subcommand(1);

    app.failure_message(usage_error);

    CheckOptions check_options;
    // Read into a string of its own and copied to the options only if the argument was given, so
    // CheckOptions keeps its own default folder otherwise. solve does the same.
    std::string check_folder;
    CLI::App* check = add_command(app, "check", "перевірити еталонні файли теки перед туром");
    CLI::Option* check_folder_given =
        check->add_option("ТЕКА", check_folder, "тека з еталонними файлами (типово поточна)")->type_name("");

    SolveOptions solve_options;
    std::string solve_folder, solve_task;
    CLI::App* solve = add_command(app, "solve", "вивести правильну відповідь учасника (.SOL)");
    add_task_argument(solve, solve_task);
    CLI::Option* solve_folder_given =
        solve->add_option("ТЕКА", solve_folder, "тека з еталонними файлами (типово поточна)")->type_name("");

    PrepareOptions prepare_options;
    std::string prepare_task, prepare_folder, points;
    // A smaller table than task_names: abc is refused by the validator, with a message that lists
    // only details and sqroot. It is static because one_of keeps a reference to it, and main looks
    // the task up in this table again after parsing.
    static const std::map<std::string, Task> prepared_task_names = {{"sqroot", Task::sqroot}, {"details", Task::details}};
    CLI::App* prepare = add_command(app, "prepare", "записати еталон журі (.ORI) з тестів і балів");
    prepare->add_option("ЗАДАЧА", prepare_task, "задача: sqroot або details (у будь-якому регістрі)")
        ->required()
        ->type_name("")
        ->transform(one_of(prepared_task_names, "а задача", LetterCase::any));
    prepare->add_option("ТЕКА", prepare_folder, "тека з тестами, де буде еталон")->required()->type_name("");
    // The pointer is kept for count(), which tells an option that was given from one left out. The
    // points stay text here; neither their number nor how they combine with --from-reference is
    // checked before run_prepare.
    CLI::Option* points_given =
        prepare->add_option("--points", points, "бали тестів через кому (10,20,30) або одне число для всіх")
            ->type_name("СПИСОК");
    prepare->add_flag("--from-reference", prepare_options.from_reference, "details: записати DETAILS.DAT з DETAILS.ORI");
    prepare->add_flag("--force", prepare_options.force, "переписати наявний файл");

    JudgeOptions judge_options;
    std::vector<std::string> contestant_folders;
    std::string reference_folder, judge_task;
    CLI::App* judge = add_command(app, "judge", "перевірити теки учасників і вивести таблицю балів");
    add_task_argument(judge, judge_task);
    judge->add_option("ЕТАЛОННА_ТЕКА", reference_folder, "тека з еталонним файлом задачі")->required()->type_name("");
    // The vector as target is what lets the argument take one or more folders, and it is also what
    // makes the formatter put the dots after its name.
    judge->add_option("ТЕКА_УЧАСНИКА", contestant_folders, "теки учасників")->required()->type_name("");
    RepairOptionsText judge_repair;
    add_repair_options(judge, judge_repair, "");
    add_skip_reference_check(judge, judge_options.skip_reference_check,
                             "не перевіряти еталон перед перевіркою (типово його перевіряють, як jury check, і з "
                             "проблемами нікого не перевіряють); кожен рядок результатів тоді має про це примітку");
    add_checker_run_options(judge, judge_options, "скільки перевірок водночас");
    // The file names go into plain strings, and the pointers below record whether each option was
    // used. An empty string alone could not tell an empty name from no name.
    std::string csv_file, json_file, xlsx_file;
    CLI::Option* csv_given =
        judge->add_option("--csv", csv_file, "записати таблицю у файл CSV; назва теки в ньому байт у байт, але текст, що починається з = + - @, табуляції чи CR, отримує спереду ' (захист від формул)")
            ->type_name("ФАЙЛ");
    CLI::Option* json_given =
        judge->add_option("--json", json_file,
                          "записати результати у файл JSON (з повним текстом консолі програми перевірки); байти назви теки, що не є UTF-8, в ньому стають U+FFFD")
            ->type_name("ФАЙЛ");
    CLI::Option* xlsx_given =
        judge->add_option("--xlsx", xlsx_file,
                          "записати таблицю у файл XLSX (LibreOffice, Excel): аркуш задачі з балами кожного тесту "
                          "числами, сумою й примітками, учасники в порядку тек")
            ->type_name("ФАЙЛ");

    ContestOptions contest_options;
    std::string contest_folder;
    CLI::App* contest = add_command(app, "contest", "перевірити теку змагання й вивести таблицю місць");
    // Set on the command itself, this replaces the footer. Its lines are broken by hand because
    // the formatter wraps only descriptions; keep new lines within the same width.
    contest->footer(
        "ТЕКА_ЗМАГАННЯ містить теки задач sqroot/, details/, abc/ (задача є, коли є її\n"
        "тека), room/<учасник>/ з SQROOT.SOL, DETAILS.SOL, ABC.SOL і, за бажанням,\n"
        "contest.toml: title = \"...\", date = 2026-03-15, abc_points = 1 (скільки\n"
        "балів дає прийнята відповідь ABC), submissions = \"programs\" (запускати\n"
        "програми учасників, як jury run, замість файлів відповідей) або \"either\"\n"
        "(програму, коли вона є, інакше надісланий файл), repair = [\"bom\", \"utf16\",\n"
        "\"crlf\"] і line_ends = \"crlf\" (як --repair і --line-ends), і таблиці\n"
        "[sqroot], [details], [abc] з submissions, repair, line_ends лише для задачі\n"
        "та cpu_limit, wall_limit, memory_limit, output_limit. Параметр команди\n"
        "важить більше за таблицю задачі, таблиця задачі — більше за решту файлу.\n"
        "appeals.toml поруч — зміни після перевірки: таблиці [[appeal]] з contestant,\n"
        "task, test (без нього — сума задачі), points і reason; кожен вивід позначає\n"
        "змінене, протокол показує причину.\n"
        "Спершу еталонні файли перевіряються, як у jury check; якщо є проблеми,\n"
        "учасників не перевіряють і код завершення 1. Потім кожен учасник у кожній\n"
        "задачі перевіряється, як у jury judge, усі запуски в одному пулі --jobs.\n"
        "Місця: більша сума вище; рівні суми ділять місце (2–3), імена в ньому за\n"
        "українською абеткою. Невідома сума задачі — «?», сума тоді «40 + ?», такий\n"
        "учасник без місця й нижче всіх із місцем, таблиця попередня і код\n"
        "завершення 1.");
    contest->add_option("ТЕКА_ЗМАГАННЯ", contest_folder, "тека змагання")->required()->type_name("");
    RepairOptionsText contest_repair;
    // Unlike in judge, the words say that these options outweigh contest.toml, and the default is
    // described for both handed-in files and programs, since a contest can have either.
    add_repair_options(contest, contest_repair, "; важить більше за repair і line_ends у contest.toml",
                       "as-is: як надіслано чи записано (типово для файлів відповідей; відповідь програми "
                       "типово crlf)");
    add_checker_run_options(contest, contest_options, "скільки перевірок водночас у всіх задачах");
    add_skip_reference_check(contest, contest_options.skip_reference_check,
                             "не перевіряти еталонні файли (кожен вивід про це каже)");
    // The option says «without» while the setting says «sandboxed», so the value is inverted when
    // it is copied. A run is therefore sandboxed unless the flag was typed.
    bool contest_without_sandbox = false;
    contest->add_flag("--no-sandbox", contest_without_sandbox,
                      "з submissions = \"programs\": запускати програми без пісочниці (лише довіреним програмам)");
    std::string contest_csv, contest_json, contest_html, contest_xlsx, contest_compare;
    // The one file option of this command that is read rather than written: it names a JSON table
    // saved by an earlier run.
    CLI::Option* contest_compare_given =
        contest->add_option("--compare", contest_compare,
                            "файл JSON таблиці, записаної раніше (--json): вивести учасників, чиє місце чи сума "
                            "відтоді змінилися, старе й нове поруч")
            ->type_name("ФАЙЛ");
    CLI::Option* contest_csv_given =
        contest->add_option("--csv", contest_csv, "записати таблицю місць і бали кожного тесту у файл CSV")
            ->type_name("ФАЙЛ");
    CLI::Option* contest_json_given =
        contest->add_option("--json", contest_json, "записати змагання й протоколи учасників у файл JSON")
            ->type_name("ФАЙЛ");
    CLI::Option* contest_html_given =
        contest->add_option("--html", contest_html, "записати сторінку результатів (один файл HTML)")->type_name("ФАЙЛ");
    CLI::Option* contest_xlsx_given =
        contest->add_option("--xlsx", contest_xlsx, "записати таблицю у файл XLSX (LibreOffice, Excel)")->type_name("ФАЙЛ");
    RunOptions run_options;
    std::vector<std::string> run_contestant_folders;
    std::string run_reference_folder, run_task, run_csv_file, run_json_file;
    RepairOptionsText run_repair;  // --line-ends only: a program's answer is judged as it wrote it, or with CR LF
    CLI::App* run = add_command(app, "run", "запустити програми учасників у пісочниці");
    add_task_argument(run, run_task);
    run->add_option("ЕТАЛОННА_ТЕКА", run_reference_folder,
                    "тека журі: еталонний файл і вхідний файл програм (SQROOT.DAT, DETAILS.DAT)")
        ->required()
        ->type_name("");
    run->add_option("ТЕКА_УЧАСНИКА", run_contestant_folders, "теки учасників з програмами")->required()->type_name("");
    add_run_limit_options(run, run_options.limits);
    // run has no fields of its own for what it shares with judge: these helpers fill the
    // JudgeOptions inside run_options, and the dispatch below completes the same object.
    add_skip_reference_check(run, run_options.judging.skip_reference_check,
                             "не перевіряти еталон задачі перед запуском (як у jury judge)");
    bool without_sandbox = false;
    run->add_flag("--no-sandbox", without_sandbox, "запускати програми без пісочниці (лише довіреним програмам)");
    add_line_ends_option(run, run_repair.line_ends,
                         "crlf (типово): самотній LF відповіді програми стає CR LF, як у DOS і Windows, з приміткою; "
                         "as-is: перевірити байти, як їх записала програма");
    add_checker_run_options(run, run_options.judging, "скільки учасників водночас");
    CLI::Option* run_csv_given =
        run->add_option("--csv", run_csv_file, "записати таблицю у файл CSV (з часом, пам'яттю й журналом компіляції)")
            ->type_name("ФАЙЛ");
    CLI::Option* run_json_given =
        run->add_option("--json", run_json_file, "записати результати у файл JSON (з часом, пам'яттю й журналом компіляції)")
            ->type_name("ФАЙЛ");

    AccountsOptions accounts_options;
    // Looked up exactly, so ADD is refused. Static for the validator's sake, and used again after
    // parsing to turn the accepted word into an Action.
    static const std::map<std::string, AccountsOptions::Action> account_actions = {
        {"add", AccountsOptions::Action::add}, {"import", AccountsOptions::Action::import},
        {"reset", AccountsOptions::Action::reset}, {"list", AccountsOptions::Action::list}};
    std::string accounts_folder, accounts_action, accounts_csv, accounts_slips, accounts_address;
    std::vector<std::string> account_names;
    CLI::App* accounts = add_command(app, "accounts", "облікові записи учасників і журі для jury serve");
    accounts->footer(
        "add ІМ'Я...: новий обліковий запис кожному імені (учасникові також тека\n"
        "room/ІМ'Я); import ФАЙЛ.csv: імена зі стовпця name (і повні імена зі\n"
        "стовпця full name); reset ІМ'Я...: нові паролі (старі сесії закриваються);\n"
        "list: усі записи без паролів. Паролі (12 символів без 0, O, 1, l, I)\n"
        "виводяться лише тут і тепер: рядок ІМ'Я<TAB>ПАРОЛЬ, --csv і --slips; у базі\n"
        "jury.sqlite лише їхні хеші Argon2id.");
    accounts->add_option("ТЕКА_ЗМАГАННЯ", accounts_folder, "тека змагання")->required()->type_name("");
    accounts->add_option("ДІЯ", accounts_action, "add, import, reset або list")
        ->required()
        ->type_name("")
        ->check(one_of(account_actions, "а дія"));
    // Not marked as required, because the right number of names depends on the action: none for
    // list, exactly one file for import, at least one for add and reset. This is checked after
    // parsing, when the action is known.
    accounts->add_option("ІМ'Я", account_names, "імена (add, reset) або файл CSV (import)")->type_name("");
    accounts->add_flag("--jury", accounts_options.jury, "add, import: облікові записи журі, не учасників");
    CLI::Option* accounts_csv_given =
        accounts->add_option("--csv", accounts_csv, "записати імена й нові паролі у файл CSV")->type_name("ФАЙЛ");
    CLI::Option* accounts_slips_given =
        accounts->add_option("--slips", accounts_slips,
                             "записати картки входу для друку (HTML: назва змагання, адреса, логін, пароль)")
            ->type_name("ФАЙЛ");
    CLI::Option* accounts_address_given =
        accounts->add_option("--address", accounts_address,
                             "адреса сервера на картках (типово http://IP-АДРЕСА-ЦІЄЇ-МАШИНИ:8080/)")
            ->type_name("URL");

    ServeOptions serve_options;
    std::string serve_folder, serve_cert, serve_key;
    CLI::App* serve = add_command(app, "serve", "сервер змагання: посилки учасників через мережу");
    serve->footer(
        "contest.toml: start = 2026-03-15T09:00:00+02:00 (дата й час зі зсувом),\n"
        "duration = 240 (хвилин) або end = ..., id = \"...\" (типово назва теки).\n"
        "Без start посилки приймаються будь-коли. Кожна посилка зберігається в\n"
        "submissions/<учасник>/<задача>/<номер> і в базі jury.sqlite раніше, ніж\n"
        "учасник отримує квитанцію; остання посилка задачі лежить у room/<учасник>/\n"
        "(SQROOT.SOL..., або sqroot.cpp... з submissions = \"programs\").\n"
        "Після змагання: jury contest ТЕКА_ЗМАГАННЯ. API в дусі ICPC Contest API:\n"
        "/api/contests/<id>/submissions (HTTP basic). Ctrl-C чи SIGTERM: завершує\n"
        "розпочаті запити й виходить з кодом 0; другий jury serve на тій самій теці —\n"
        "код 2.");
    serve->add_option("ТЕКА_ЗМАГАННЯ", serve_folder, "тека змагання")->required()->type_name("");
    // Taken as plain text without a validator, so a malformed address is not a usage error of the
    // parser.
    serve->add_option("--listen", serve_options.listen, "АДРЕСА:ПОРТ, на якому слухати (типово 0.0.0.0:8080)")
        ->type_name("АДРЕСА:ПОРТ");
    serve->add_option("--max-size", serve_options.max_size,
                      "найбільший файл відповіді в байтах, не більше 1073741824 (1 GiB); типово 64 MiB; програма — до 64 KiB")
        ->type_name("БАЙТІВ")
        ->transform(whole_number("--max-size", 1, largest_max_size,
                                 "ціле число байтів від 1 до " + std::to_string(largest_max_size) + " (1 GiB)"));
    // The certificate and the key are passed on independently, each only if given; nothing at this
    // level requires them to come as a pair.
    CLI::Option* serve_cert_given =
        serve->add_option("--tls-cert", serve_cert, "сертифікат TLS (PEM): сервер HTTPS")->type_name("ФАЙЛ");
    CLI::Option* serve_key_given =
        serve->add_option("--tls-key", serve_key, "закритий ключ сертифіката TLS (PEM)")->type_name("ФАЙЛ");
    // Seven days of 86400 seconds make 604800, the number written out in the message, so a change
    // to one needs a change to the other.
    serve->add_option("--session-time", serve_options.session_seconds,
                      "скільки секунд діє вхід на сторінку (типово 43200, 12 годин)")
        ->type_name("СЕКУНД")
        ->transform(whole_number("--session-time", 1, 7 * 86400, "ціле число секунд від 1 до 604800"));

    // Set last: a command made after it would take it over as its own.
    app.footer(overview);

    try {
        // CLI11 reports help, version and errors alike by throwing. The first two derive from
        // ParseError as well, so their handlers must come before the general one, or asking for
        // help would end with a failure code.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // app.exit prints the help on standard output and returns 0; then with_output_written can
        // still turn that into a failure if the text could not be written.
        return with_output_written(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return with_output_written(app.exit(e));
    } catch (const CLI::ParseError& e) {
        // Prints the line made by usage_error on standard error. CLI11's own code for the error is
        // dropped, so every usage error ends with the tool's one code for work that cannot be
        // done.
        app.exit(e);
        return exit_cannot_work;
    }

    // Out of memory or of threads: jury's own failure, told in a line; the
    // scratch folders go as the stack unwinds.
    try {
        // A command converts to true when it was named on the command line. Each branch returns,
        // so at most one command runs.
        if (*check) {
            if (check_folder_given->count() != 0) check_options.folder = check_folder;
            return with_output_written(run_check(check_options));
        }
        if (*solve) {
            solve_options.task = task_names.at(solve_task);
            if (solve_folder_given->count() != 0) solve_options.folder = solve_folder;
            return with_output_written(run_solve(solve_options));
        }
        if (*prepare) {
            // Uses the same smaller table as the validator, so at() finds whatever got through
            // parsing.
            prepare_options.task = prepared_task_names.at(prepare_task);
            prepare_options.folder = prepare_folder;
            if (points_given->count() != 0) prepare_options.points = points;
            return with_output_written(run_prepare(prepare_options));
        }
        if (*contest) {
            contest_options.contest_folder = contest_folder;
            contest_options.sandboxed = !contest_without_sandbox;
            // Passed on unresolved, while judge and run complete it with repair_done right here: a
            // contest has further sources for it, contest.toml and its tables for each task, which
            // these options outweigh.
            std::optional<RepairSetting> given_repair = repair_setting(contest_repair, "contest");
            if (!given_repair) return exit_cannot_work;
            contest_options.repair = *given_repair;
            if (contest_compare_given->count() != 0) contest_options.compare_file = contest_compare;
            if (contest_csv_given->count() != 0) contest_options.csv_file = contest_csv;
            if (contest_json_given->count() != 0) contest_options.json_file = contest_json;
            if (contest_html_given->count() != 0) contest_options.html_file = contest_html;
            if (contest_xlsx_given->count() != 0) contest_options.xlsx_file = contest_xlsx;
            return with_output_written(run_contest(contest_options));
        }
        if (*accounts) {
            accounts_options.contest_folder = accounts_folder;
            accounts_options.action = account_actions.at(accounts_action);
            if (accounts_options.action == AccountsOptions::Action::import) {
                // The word after import lands in the same list as the names, so here it must be a
                // single one. It goes to import_file, and names stays empty.
                if (account_names.size() != 1) {
                    std::cerr << "jury: accounts import потребує одного файлу CSV (довідка: jury accounts --help)\n";
                    return exit_cannot_work;
                }
                accounts_options.import_file = account_names.front();
            } else if (accounts_options.action == AccountsOptions::Action::list ? !account_names.empty()
                                                                                : account_names.empty()) {
                // Reached in two opposite cases: list with names, and add or reset without any.
                // Whether the list is empty tells which it was, so accounts list ada says that the
                // action takes no names.
                std::cerr << "jury: accounts " << accounts_action
                          << (account_names.empty() ? " потребує імен" : " не бере імен") << " (довідка: jury accounts --help)\n";
                return exit_cannot_work;
            } else {
                accounts_options.names = account_names;
            }
            if (accounts_csv_given->count() != 0) accounts_options.csv_file = accounts_csv;
            if (accounts_slips_given->count() != 0) accounts_options.slips_file = accounts_slips;
            if (accounts_address_given->count() != 0) accounts_options.address = accounts_address;
            return with_output_written(run_accounts(accounts_options));
        }
        if (*serve) {
            serve_options.contest_folder = serve_folder;
            if (serve_cert_given->count() != 0) serve_options.tls_cert = serve_cert;
            if (serve_key_given->count() != 0) serve_options.tls_key = serve_key;
            return with_output_written(run_serve(serve_options));
        }
        if (*run) {
            // A reference, so what is set below lands inside run_options, next to the limits and
            // checker options that parsing has already put there.
            JudgeOptions& judging = run_options.judging;
            judging.task = task_names.at(run_task);
            std::optional<RepairSetting> given_repair = repair_setting(run_repair, "run");
            if (!given_repair) return exit_cannot_work;
            // The second argument supplies the line ends for when --line-ends was not typed. judge
            // leaves it out, because handed-in files and answers written by a program have
            // different defaults.
            judging.repair = repair_done(*given_repair, default_line_ends(true));
            judging.reference_folder = run_reference_folder;
            // Copied through iterators, so each string is converted to the element type of the
            // options' own list. The order typed is kept, and repeated folders are not removed
            // here.
            judging.contestant_folders.assign(run_contestant_folders.begin(), run_contestant_folders.end());
            if (run_csv_given->count() != 0) judging.csv_file = run_csv_file;
            if (run_json_given->count() != 0) judging.json_file = run_json_file;
            run_options.sandboxed = !without_sandbox;
            return with_output_written(run_programs(run_options));
        }
        // No test is needed for judge: exactly one command is required, and the seven others have
        // returned above.
        judge_options.task = task_names.at(judge_task);
        std::optional<RepairSetting> given_repair = repair_setting(judge_repair, "judge");
        if (!given_repair) return exit_cannot_work;
        judge_options.repair = repair_done(*given_repair);
        judge_options.reference_folder = reference_folder;
        judge_options.contestant_folders.assign(contestant_folders.begin(), contestant_folders.end());
        if (csv_given->count() != 0) judge_options.csv_file = csv_file;
        if (json_given->count() != 0) judge_options.json_file = json_file;
        if (xlsx_given->count() != 0) judge_options.xlsx_file = xlsx_file;
        return with_output_written(run_judge(judge_options));
    } catch (const std::bad_alloc&) {
        // A fixed text, so telling of the shortage needs no string to be built while memory is
        // short.
        std::cerr << "jury: бракує пам'яті\n";
    } catch (const std::system_error& error) {
        // File system exceptions derive from system_error and end here too. Only the number is
        // shown, not the library's English text.
        std::cerr << "jury: бракує ресурсів системи (помилка системи " << error.code().value() << ")\n";
    }
    // Reached only from the two handlers above, as every branch inside the try returns. Such a
    // shortage gets the same code as any other work that could not be done, never the 1 that
    // reports a finding.
    return exit_cannot_work;
}
