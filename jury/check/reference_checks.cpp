// Each reference file is read once with the layer, in the order and by the
// rules of the program that reads it, noting problems at byte offsets; a
// second streaming pass turns the offsets into editor lines and adds the
// problems of the line ends.
#include "reference_checks.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>

#include "detail_fields.h"
#include "least_time.h"
#include "reference_reading.h"
#include "run_time_errors.h"
#include "saved_form.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t no_offset = std::numeric_limits<uint64_t>::max();
constexpr int most_tests = 20;

struct Finding {
    uint64_t offset;
    std::string message;
    // A message that names another place of the file: its text is message,
    // that place's line, then after_line.
    uint64_t mentioned_offset = UINT64_MAX;
    std::string after_line;
};

struct Reading {
    explicit Reading(OpenReference& reference) : in(reference) {}

    OpenReference& in;
    std::vector<Finding> findings;
    ReferenceFacts facts;
    uint64_t count_offset = no_offset;
    std::vector<uint64_t> test_offsets;  // SQROOT.DAT: each test's N; SQROOT.ORI: each test's answer
    std::ostream* answers = nullptr;     // SQROOT.ORI: where its answer lines go, when wanted
    std::vector<uint64_t> table_offsets;  // DETAILS: each kept table's line, then its rows, table after table

    void note(uint64_t offset, std::string message) { findings.push_back({offset, std::move(message), UINT64_MAX, {}}); }
    void note_naming_line(uint64_t offset, std::string message, uint64_t mentioned, std::string after_line) {
        findings.push_back({offset, std::move(message), mentioned, std::move(after_line)});
    }
};

std::string stops_with(std::string_view program, int number) {
    std::string text = std::string(program) + " зупиниться з помилкою виконання " + std::to_string(number);
    if (const RunTimeErrorMeaning* meaning = find_run_time_error_meaning(number)) {
        text += " (" + std::string(meaning->meaning) + ")";
    }
    return text;
}

enum class Got { number, text_ended, not_a_number };

Got take_number(Reading& r, NumberRead& number, std::string_view program) {
    number = read_number(r.in);
    if (!number.found) return Got::text_ended;
    if (number.split) {
        r.note(number.offset, "«" + number.shown + "» довше за 32 символи: " + std::string(program) +
                                  " бере перші 32 як одне число, а решту — як наступне");
    }
    if (!number.converts) {
        // A byte-order mark shows as an escape: it is named for what it is.
        const bool bom = number.shown.starts_with("\\ufeff");
        r.note(number.offset, "«" + number.shown + "» не є числом" +
                                  (bom ? " (на його початку BOM — байти EF BB BF)" : "") + ": " + stops_with(program, 106));
        return Got::not_a_number;
    }
    return Got::number;
}

void note_outside_16_bits(Reading& r, const NumberRead& number, std::string_view program) {
    if (number.value >= 0 && number.value <= 65535) return;
    r.note(number.offset, "значення " + std::to_string(number.value) + " поза межами 0..65535: " + std::string(program) +
                              " бере його молодші 16 бітів, тобто " + std::to_string(static_cast<uint16_t>(number.value)));
}

void pass_rest_of_number_line(Reading& r, std::string_view program) {
    if (std::optional<uint64_t> text = skip_rest_of_line(r.in)) {
        r.note(*text, "текст після числа, який " + std::string(program) + " пропускає непрочитаним");
    }
}

void note_no_count(Reading& r) {
    r.note(no_offset, "у файлі немає кількості тестів (він порожній або містить лише пропуски): програма читає 0 тестів");
}

// began: some of the test was read before the end.
void note_file_ended(Reading& r, int64_t test, int64_t count, bool began, std::string_view what_follows) {
    std::string where;
    if (began) {
        where = "посеред тесту " + std::to_string(test) +
                (test == count ? ", останнього з " + std::to_string(count) + ", які обіцяє кількість тестів"
                               : " з " + std::to_string(count) + ", які обіцяє кількість тестів");
    } else {
        where = (test == 1 ? std::string("перед першим тестом") : "після тесту " + std::to_string(test - 1)) +
                ", хоча кількість тестів обіцяє " + std::to_string(count);
    }
    r.note(r.in.offset(), "файл закінчився " + where + ": " + std::string(what_follows));
}

void note_text_after_tests(Reading& r) {
    if (std::optional<uint64_t> text = find_more_text(r.in)) {
        r.note(*text, "текст після останнього тесту, обіцяного кількістю тестів: програма його не читає");
    }
}

// SQROOT.DAT: the count, then N and D of each test, each the first token of
// its line, kept as the low 16 bits.
void read_sqroot_data(Reading& r) {
    constexpr std::string_view program = "root_solver";
    NumberRead count;
    Got got = take_number(r, count, program);
    if (got == Got::text_ended) return note_no_count(r);
    r.count_offset = count.offset;
    if (got == Got::not_a_number) {
        r.facts.solver_stops = true;
        return;
    }
    note_outside_16_bits(r, count, program);
    pass_rest_of_number_line(r, program);
    r.facts.data_count = static_cast<uint16_t>(count.value);
    for (int test = 1; test <= r.facts.data_count; ++test) {
        for (int value = 0; value < 2; ++value) {
            NumberRead number;
            got = take_number(r, number, program);
            if (got == Got::text_ended) {
                return note_file_ended(r, test, r.facts.data_count, value == 1, "root_solver читає відсутні числа як 0");
            }
            if (value == 0) r.test_offsets.push_back(number.offset);
            if (got == Got::not_a_number) {
                r.facts.solver_stops = true;
                return;
            }
            note_outside_16_bits(r, number, program);
            pass_rest_of_number_line(r, program);
        }
    }
    note_text_after_tests(r);
}

// The answer line of a test of SQROOT.ORI, up to its line end, passed over
// in place (it may be of any length) and copied to answers when wanted.
struct AnswerLine {
    uint64_t length = 0;
    bool well_formed = false;  // digits, a point, digits (none after the point is root_solver's form for D = 0)
    uint64_t first_wrong = 0;  // not well formed: the 1-based character where the form breaks (past the end: length + 1)
    LineExcerpt around_wrong;  // the bytes around it
};

AnswerLine pass_answer_line(Reading& r) {
    enum class Form { start, whole_part, fraction, wrong } form = Form::start;
    AnswerLine answer;
    TextFile& file = r.in.file();
    for (;;) {
        BufferedBytes window = buffered_bytes(file);
        if (window.count == 0) break;
        uint32_t i = 0;
        for (; i < window.count; ++i) {
            uint8_t byte = window.bytes[i];
            if (byte == carriage_return || byte == end_of_text) break;
            bool digit = byte >= '0' && byte <= '9';
            switch (form) {
                case Form::start: form = digit ? Form::whole_part : Form::wrong; break;
                case Form::whole_part: form = digit ? Form::whole_part : byte == '.' ? Form::fraction : Form::wrong; break;
                case Form::fraction: form = digit ? Form::fraction : Form::wrong; break;
                case Form::wrong: break;
            }
            if (form == Form::wrong && answer.first_wrong == 0) answer.first_wrong = answer.length + i + 1;
            if (answer.first_wrong == 0) answer.around_wrong.add_before(static_cast<char>(byte));
            else answer.around_wrong.add_after(static_cast<char>(byte));
        }
        if (r.answers) r.answers->write(reinterpret_cast<const char*>(window.bytes), i);
        answer.length += i;
        consume_bytes(file, i);
        if (i < window.count) break;
    }
    if (r.answers) r.answers->write("\r\n", 2);
    answer.well_formed = form == Form::fraction;
    if (!answer.well_formed && answer.first_wrong == 0) answer.first_wrong = answer.length + 1;  // it ends too soon
    return answer;
}

// SQROOT.ORI: the count (16-bit signed), then per test a points line and
// the answer line right after it.
void read_sqroot_reference(Reading& r) {
    constexpr std::string_view program = "root_checker";
    NumberRead count;
    Got got = take_number(r, count, program);
    if (got == Got::text_ended) return note_no_count(r);
    r.count_offset = count.offset;
    if (got == Got::not_a_number) {
        r.facts.checker_stops = true;
        return;
    }
    if (count.value < INT16_MIN || count.value > INT16_MAX) {
        r.note(count.offset, "кількість тестів " + std::to_string(count.value) + " поза межами −32768..32767: " +
                                 stops_with(program, 201));
        r.facts.checker_stops = true;
        return;
    }
    r.facts.reference_count = count.value;
    if (count.value < 0) {
        r.note(count.offset, "кількість тестів " + std::to_string(count.value) +
                                 " поза межами 0..20: root_checker не перевірить жодного тесту");
    } else if (count.value > most_tests) {
        r.note(count.offset, "кількість тестів " + std::to_string(count.value) + " більша за 20: " +
                                 stops_with(program, 201) + " на початку тесту 21");
    }
    pass_rest_of_number_line(r, program);

    int32_t sum = 0;
    bool sum_left_range = false;
    for (int test = 1; test <= r.facts.reference_count; ++test) {
        NumberRead points;
        got = take_number(r, points, program);
        if (got == Got::text_ended) {
            return note_file_ended(r, test, count.value, false, "бракує рядків балів і відповідей");
        }
        if (got == Got::not_a_number) {
            r.facts.checker_stops = true;
            return;
        }
        if (points.value < INT16_MIN || points.value > INT16_MAX) {
            r.note(points.offset, "бали " + std::to_string(points.value) + " поза межами −32768..32767: " +
                                      stops_with(program, 201));
            r.facts.checker_stops = true;
            return;
        }
        r.facts.points.push_back(static_cast<int16_t>(points.value));
        if (points.value <= 0) {
            r.note(points.offset, "бали тесту " + std::to_string(test) + " — " + std::to_string(points.value) +
                                      (points.value == 0 ? ": root_checker їх приймає, але правильна відповідь цього тесту не дасть жодного бала"
                                                         : ": root_checker їх приймає й віднімає від суми за правильну відповідь"));
        }
        // The report adds the points of every test it lists, which it
        // reaches only when there are at most 20.
        if (r.facts.reference_count <= most_tests && !sum_left_range) {
            sum += points.value;
            if (sum < INT16_MIN || sum > INT16_MAX) {
                sum_left_range = true;
                r.note(points.offset, "сума балів тестів 1.." + std::to_string(test) + " стає " + std::to_string(sum) +
                                          ", поза межами −32768..32767: у звіті " + stops_with(program, 215));
            }
        }
        pass_rest_of_number_line(r, program);

        if (at_end_of_file(r.in.file())) {
            return note_file_ended(r, test, count.value, true, "бракує рядка відповіді");
        }
        uint64_t answer_offset = r.in.offset();
        r.test_offsets.push_back(answer_offset);
        AnswerLine answer = pass_answer_line(r);
        if (answer.length == 0) {
            r.note(answer_offset, "порожній рядок відповіді тесту " + std::to_string(test) +
                                      ": жоден розв'язок не пройде цей тест");
        } else if (!answer.well_formed) {
            r.note(answer_offset, std::string("рядок відповіді не має вигляду «цифри, крапка, цифри», який пише root_solver: ") +
                                      (answer.first_wrong > answer.length ? "він закінчується" : "вигляд порушено") +
                                      " на символі " + std::to_string(answer.first_wrong) + ", " + answer.around_wrong.quoted());
        }
        skip_line(r.in.file());
    }
    note_text_after_tests(r);
}

// One row of DETAILS.ORI as details_checker cuts it; the first fault of its
// fields, if any, is noted.
void read_time_row(Reading& r, TimeTable& table, int machine, bool file_ended) {
    const uint64_t row_offset = r.in.offset();
    TextFile& file = r.in.file();
    ShortString row = read_string(file, short_string_capacity);
    const bool cut = !at_end_of_line(file);
    if (cut) {
        r.note(row_offset, "рядок довший за 255 символів: details_checker бере лише перші 255");
        skip_rest_of_line(r.in);
    } else {
        skip_line(file);
    }
    const int n = table.n;
    const ShortString separator = single_byte_string(row_separator);
    ShortString fields = row;
    close_last_field(fields, row_separator);
    bool fault_noted = file_ended;  // rows past the end are all zeros, noted once already
    for (int detail = 1; detail <= n; ++detail) {
        const bool closed = find_substring(separator, fields) != 0;
        ShortString field = take_field(fields, row_separator);
        Conversion time = parse_integer(field);
        table.time[machine - 1][detail - 1] = static_cast<uint16_t>(time.value);
        if (fault_noted) continue;
        std::string_view shown(reinterpret_cast<const char*>(field.bytes), field.length);
        if (!closed && fields.length != 0) {
            // A row of 255 characters leaves no room for the comma that
            // closes its last field, so that field is never taken.
            std::string read_as_zero = detail == n                ? "його"
                                       : detail + 1 == n          ? "його й поле " + std::to_string(n)
                                                                  : "його й поля " + std::to_string(detail + 1) + ".." +
                                                                        std::to_string(n);
            r.note(row_offset, "поле " + std::to_string(detail) +
                                   " доходить до межі в 255 символів і лишається не закритим комою: details_checker читає " +
                                   read_as_zero + " як 0");
            fault_noted = true;
        } else if (!closed) {
            r.note(row_offset, std::string(cut ? "у перших 255 символах рядка " : "у рядку ") + std::to_string(detail - 1) +
                                   " з " + std::to_string(n) + " чисел: решту details_checker читає як 0");
            fault_noted = true;
        } else if (time.error_at != 0) {
            r.note(row_offset, "поле " + std::to_string(detail) + " «" + printable(shown) +
                                   "» не є цілим числом: details_checker читає його як 0");
            fault_noted = true;
        } else if (time.value < 0 || time.value > 65535) {
            r.note(row_offset, "поле " + std::to_string(detail) + ": значення " + std::to_string(time.value) +
                                   " поза межами 0..65535, details_checker бере " +
                                   std::to_string(static_cast<uint16_t>(time.value)));
            fault_noted = true;
        }
    }
    // What is left is text after the n-th number; a comma after it is allowed.
    const bool only_closing_comma = fields.length == 1 && fields.bytes[0] == row_separator;
    if (!fault_noted && !cut && fields.length != 0 && !only_closing_comma) {
        r.note(row_offset, "у рядку більше " + std::to_string(n) + " чисел або текст після них: details_checker їх не читає");
    }
}

// DETAILS.ORI: the count, then per test a header (n, optimum, points) and n
// rows of n comma-separated times. Past the end of the file every number
// reads as 0 and every row as empty, as the checker reads them.
void read_details_reference(Reading& r) {
    constexpr std::string_view program = "details_checker";
    NumberRead count;
    Got got = take_number(r, count, program);
    if (got == Got::text_ended) {
        r.facts.details_complete = true;
        r.facts.details_count = 0;
        return note_no_count(r);
    }
    r.count_offset = count.offset;
    if (got == Got::not_a_number) return;
    note_outside_16_bits(r, count, program);
    const uint16_t test_count = static_cast<uint16_t>(count.value);
    r.facts.details_count = test_count;
    if (test_count > most_tests) {
        r.note(count.offset, "кількість тестів " + std::to_string(test_count) +
                                 " більша за 20: details_checker відмовиться від усього файлу");
    }
    pass_rest_of_number_line(r, program);

    bool ended = false;
    uint64_t ended_offset = no_offset;  // where the file-ended note stands
    for (int test = 1; test <= test_count; ++test) {
        NumberRead header[3];
        uint64_t header_offset = no_offset;
        const bool ended_before = ended;
        for (NumberRead& number : header) {
            got = take_number(r, number, program);
            if (got == Got::not_a_number) return;
            if (got == Got::text_ended) {
                ended = true;
                number.value = 0;
                number.offset = r.in.offset();
            }
            if (header_offset == no_offset) header_offset = number.offset;
        }
        // Values past the end of the file read as 0, which is in range: the
        // notes speak only of the values the file holds.
        note_outside_16_bits(r, header[0], program);
        note_outside_16_bits(r, header[1], program);
        if (header[2].value < 0 || header[2].value > 255) {
            ++r.facts.header_value_problems;
            r.note(header[2].offset, "бали " + std::to_string(header[2].value) +
                                         " поза межами 0..255: details_checker зберігає лише молодші 8 бітів, тобто " +
                                         std::to_string(static_cast<uint8_t>(header[2].value)));
        }
        if (!ended) pass_rest_of_number_line(r, program);
        if (header[2].found && header[2].value == 0) {
            ++r.facts.header_value_problems;
            r.note(header[2].offset, "бали тесту " + std::to_string(test) +
                                         " — 0: details_checker їх приймає, але правильна відповідь цього тесту не дасть жодного бала");
        }
        if (ended && !ended_before) {
            note_file_ended(r, test, test_count, header[0].found, "відсутні тести й рядки details_checker читає як нулі");
            ended_offset = r.findings.back().offset;
        }
        // The first problem of the table as details_checker reads it: a
        // table read otherwise than written has its own least time.
        uint64_t table_problem = ended ? ended_offset : no_offset;
        DetailsTestRead read;
        read.detail_count = static_cast<uint16_t>(header[0].value);
        read.optimum = static_cast<uint16_t>(header[1].value);
        read.points = static_cast<uint8_t>(header[2].value);
        if (read.detail_count > largest_detail_count) {
            r.note(header_offset, "кількість деталей " + std::to_string(read.detail_count) +
                                      " більша за 50: details_checker відмовиться від тесту " + std::to_string(test));
            return;
        }
        auto table = std::make_unique<TimeTable>();
        table->n = read.detail_count;
        const size_t findings_before_rows = r.findings.size();
        const bool kept = r.facts.tables.size() < most_tables_kept;
        if (kept) r.table_offsets.push_back(header_offset);
        for (int machine = 1; machine <= table->n; ++machine) {
            if (!ended && at_end_of_file(r.in.file())) {
                note_file_ended(r, test, test_count, true, "відсутні рядки таблиці details_checker читає як нулі");
                ended = true;
                ended_offset = r.findings.back().offset;
            }
            if (kept) r.table_offsets.push_back(r.in.offset());
            read_time_row(r, *table, machine, ended);
        }
        if (kept) {
            DetailsTable& times = r.facts.tables.emplace_back();
            times.detail_count = read.detail_count;
            times.faulty = ended || r.findings.size() != findings_before_rows;
            for (int machine = 0; machine < table->n; ++machine) {
                times.times.insert(times.times.end(), table->time[machine], table->time[machine] + table->n);
            }
        }
        if (table_problem == no_offset && r.findings.size() > findings_before_rows) {
            table_problem = r.findings[findings_before_rows].offset;
        }
        LeastTime least = least_possible_time(*table);
        read.least_time = least.time;
        read.schedule = least.schedule;
        if (least.time != read.optimum) {
            std::string schedule;
            for (int detail : least.schedule) {
                if (!schedule.empty()) schedule += ' ';
                schedule += std::to_string(detail);
            }
            ++r.facts.header_value_problems;
            const std::string least_text = "найменший час " + std::to_string(least.time) + ", його дає " +
                                           (schedule.empty() ? "порожній розклад (деталей немає)" : "розклад «" + schedule + "»");
            if (table_problem == no_offset) {
                r.note(header_offset, "оптимум " + std::to_string(read.optimum) +
                                          " не є найменшим можливим часом таблиці: " + least_text);
            } else {
                // The cause first: the table is to be mended before the optimum.
                r.note_naming_line(header_offset, "таблиця цього тесту має проблеми (перша — у рядку ", table_problem,
                                   "), тож details_checker читає її не так, як записано; для прочитаної таблиці оптимум " +
                                       std::to_string(read.optimum) + " не є найменшим можливим часом: " + least_text);
            }
        }
        r.facts.details_tests.push_back(std::move(read));
    }
    r.facts.details_complete = true;
    if (!ended) note_text_after_tests(r);
}

// The length of a row of DETAILS.ORI written from these times: the numbers
// in decimal with a comma between each two.
size_t reference_row_length(const std::vector<int32_t>& times) {
    size_t length = times.empty() ? 0 : times.size() - 1;
    for (int32_t time : times) length += std::to_string(time).size();
    return length;
}

// The longest row of DETAILS.ORI that details_checker reads whole: its line
// of 255 characters must leave room for the comma it adds to close the last
// field.
constexpr size_t longest_reference_row = short_string_capacity - 1;

enum class Line { token_follows, ended };

// Blanks within the current line passed over, up to its end (a CR, a 26,
// the physical end), which stays unread, or to the next token.
Line pass_blanks_in_line(TextFile& file) {
    for (;;) {
        const int byte = peek_byte(file);
        if (byte < 0 || byte == carriage_return || byte == end_of_text) return Line::ended;
        if (byte > ' ') return Line::token_follows;
        consume_byte(file);
    }
}

// A number of DETAILS.DAT, read as read_integer reads it.
Got take_data_number(Reading& r, NumberRead& number) {
    number = read_number(r.in);
    if (!number.found) return Got::text_ended;
    if (number.split || !number.converts) {
        r.note(number.offset, "«" + number.shown + (number.split ? "…» довше за 32 символи" : "» не є цілим числом") +
                                  ": далі файл не читається");
        return Got::not_a_number;
    }
    return Got::number;
}

void note_text_after_number(Reading& r) {
    if (std::optional<uint64_t> text = skip_rest_of_line(r.in)) {
        r.note(*text, "текст після числа: у цьому рядку має бути лише воно");
    }
}

// One row of a DETAILS.DAT test: n times on a line of their own. False when
// the file cannot be read further.
bool read_data_row(Reading& r, int test, int machine, int n, std::vector<int32_t>& times) {
    const uint64_t row_offset = r.in.offset();
    const std::string where = "тест " + std::to_string(test) + ", рядок " + std::to_string(machine) + " таблиці: ";
    TextFile& file = r.in.file();
    std::vector<int32_t> row;
    bool range_noted = false;
    for (int detail = 1; detail <= n; ++detail) {
        if (pass_blanks_in_line(file) == Line::ended) {
            r.note(row_offset, where + "у рядку " + std::to_string(detail - 1) + " з " + std::to_string(n) +
                                   " чисел: рядок має містити час кожної деталі");
            skip_line(file);
            return true;
        }
        NumberRead number;
        if (take_data_number(r, number) != Got::number) return false;
        if ((number.value < 0 || number.value > 65535) && !range_noted) {
            range_noted = true;
            r.note(number.offset, where + "час " + std::to_string(number.value) +
                                      " поза межами 0..65535: details_checker прочитав би його в DETAILS.ORI як " +
                                      std::to_string(static_cast<uint16_t>(number.value)));
        }
        row.push_back(number.value);
    }
    if (pass_blanks_in_line(file) == Line::token_follows) {
        r.note(r.in.offset(), where + "більше " + std::to_string(n) + " чисел або текст після них");
    }
    skip_line(file);
    const size_t length = reference_row_length(row);
    if (length > longest_reference_row) {
        r.note(row_offset, where + "у DETAILS.ORI цей рядок мав би " + std::to_string(length) +
                               " символів, а details_checker читає цілим рядок лише до " +
                               std::to_string(longest_reference_row));
    }
    std::copy(row.begin(), row.end(), times.begin() + static_cast<std::ptrdiff_t>(machine - 1) * n);
    return true;
}

// DETAILS.DAT, the contestants' input of DETAILS: the count, then per test
// n on a line of its own and n rows of n blank-separated times (machine m's
// row gives detail d's time in column d, as the rows of DETAILS.ORI). Its
// limits are those of the DETAILS.ORI made from it: at most 20 tests and 50
// details, times 0..65535, rows that fit details_checker's line.
void read_details_data(Reading& r) {
    NumberRead count;
    Got got = take_data_number(r, count);
    if (got == Got::text_ended) {
        r.facts.details_count = 0;
        return note_no_count(r);
    }
    r.count_offset = count.offset;
    if (got == Got::not_a_number) return;
    if (count.value < 0) {
        return r.note(count.offset, "кількість тестів " + std::to_string(count.value) + " від'ємна");
    }
    r.facts.details_count = count.value;
    if (count.value > most_tests) {
        r.note(count.offset, "кількість тестів " + std::to_string(count.value) +
                                 " більша за 20, найбільшу, яку читає details_checker");
    }
    note_text_after_number(r);
    for (int test = 1; test <= count.value; ++test) {
        NumberRead n;
        got = take_data_number(r, n);
        if (got == Got::text_ended) return note_file_ended(r, test, count.value, false, "бракує тестів");
        if (got == Got::not_a_number) return;
        if (n.value < 0 || n.value > largest_detail_count) {
            return r.note(n.offset, "тест " + std::to_string(test) + ": кількість деталей " + std::to_string(n.value) +
                                        " поза межами 0..50, які читає details_checker: далі файл не читається");
        }
        note_text_after_number(r);
        const size_t findings_before = r.findings.size();
        const bool kept = r.facts.tables.size() < most_tables_kept;
        if (kept) r.table_offsets.push_back(n.offset);
        std::vector<int32_t> times(static_cast<size_t>(n.value) * static_cast<size_t>(n.value), 0);
        for (int machine = 1; machine <= n.value; ++machine) {
            if (at_end_of_file(r.in.file())) return note_file_ended(r, test, count.value, true, "бракує рядків таблиці");
            if (kept) r.table_offsets.push_back(r.in.offset());
            if (!read_data_row(r, test, machine, n.value, times)) return;
        }
        if (kept) {
            DetailsTable& table = r.facts.tables.emplace_back();
            table.detail_count = static_cast<uint16_t>(n.value);
            table.times = std::move(times);
            table.faulty = r.findings.size() != findings_before;
        }
    }
    r.facts.details_complete = true;
    note_text_after_tests(r);
}

void read_content(ReferenceKind kind, Reading& r) {
    switch (kind) {
        case ReferenceKind::sqroot_data: return read_sqroot_data(r);
        case ReferenceKind::sqroot_reference: return read_sqroot_reference(r);
        case ReferenceKind::details_reference: return read_details_reference(r);
        case ReferenceKind::details_data: return read_details_data(r);
    }
}

// How the file was saved, from one more streaming pass over its bytes.
SavedForm saved_form_of(const fs::path& file) {
    SavedFormScan scan;
    std::string failure;
    OpenReference in = OpenReference::open(file, failure);
    if (!in.is_open()) return scan.result();
    for (BufferedBytes window = buffered_bytes(in.file()); window.count != 0; window = buffered_bytes(in.file())) {
        scan.add(std::string_view(reinterpret_cast<const char*>(window.bytes), window.count));
        consume_bytes(in.file(), window.count);
    }
    return scan.result();
}

}  // namespace

ReferenceCheck check_reference_file(ReferenceKind kind, const fs::path& file, const std::string& shown_path) {
    ReferenceCheck check;
    std::string failure;
    OpenReference in = OpenReference::open(file, failure);
    if (!in.is_open()) {
        check.problems.push_back({shown_path, 0, failure});
        return check;
    }
    const SavedForm form = saved_form_of(file);
    Reading r{in};
    r.facts.read = true;
    read_content(kind, r);

    // The offsets that need a line, in ascending order, each once.
    std::vector<uint64_t> offsets = r.test_offsets;
    offsets.insert(offsets.end(), r.table_offsets.begin(), r.table_offsets.end());
    for (const Finding& finding : r.findings) {
        if (finding.offset != no_offset) offsets.push_back(finding.offset);
        if (finding.mentioned_offset != no_offset) offsets.push_back(finding.mentioned_offset);
    }
    if (r.count_offset != no_offset) offsets.push_back(r.count_offset);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());

    LineEndScan scan;
    OpenReference again = OpenReference::open(file, failure);
    if (again.is_open()) scan = scan_line_ends(again, offsets);
    auto line_of = [&](uint64_t offset) -> uint64_t {
        if (offset == no_offset || scan.lines.size() != offsets.size()) return 0;
        return scan.lines[static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin())];
    };

    // UTF-16's line ends are code units, which an editor of bytes misreads:
    // the file's form is named instead.
    const bool utf16 = is_utf16(form.form);
    if (utf16) {
        check.problems.push_back({shown_path, 1, "файл збережено в " + utf16_name(form) +
                                                     ": програми читають байти й бачать 0 біля кожного символу; "
                                                     "збережіть його однобайтовим текстом (ASCII)"});
    }
    if (form.form == TextForm::utf8_bom) {
        check.problems.push_back({shown_path, 1, "файл починається з BOM (байти EF BB BF): програми читають їх як "
                                                 "перші символи файлу"});
    }
    for (const LineProblem& problem : scan.problems) {
        if (!(utf16 && problem.about_line_ends)) check.problems.push_back({shown_path, problem.line, problem.message});
    }
    for (const Finding& finding : r.findings) {
        std::string message = finding.message;
        if (finding.mentioned_offset != no_offset) {
            message += std::to_string(std::max<uint64_t>(line_of(finding.mentioned_offset), 1)) + finding.after_line;
        }
        check.problems.push_back({shown_path, line_of(finding.offset), std::move(message)});
    }
    std::stable_sort(check.problems.begin(), check.problems.end(), [](const ReferenceProblem& a, const ReferenceProblem& b) {
        auto key = [](const ReferenceProblem& p) { return p.line == 0 ? std::numeric_limits<uint64_t>::max() : p.line; };
        return key(a) < key(b);
    });

    check.facts = std::move(r.facts);
    check.facts.count_line = line_of(r.count_offset);
    std::vector<uint64_t>& lines = kind == ReferenceKind::sqroot_data ? check.facts.data_test_lines : check.facts.answer_lines;
    for (uint64_t offset : r.test_offsets) lines.push_back(line_of(offset));
    size_t next_table_offset = 0;
    for (DetailsTable& table : check.facts.tables) {
        table.line = line_of(r.table_offsets[next_table_offset++]);
        for (int machine = 0; machine < table.detail_count; ++machine) {
            table.row_lines.push_back(line_of(r.table_offsets[next_table_offset++]));
        }
    }
    return check;
}

bool write_reference_answers(const fs::path& file, std::ostream& out, std::string& failure) {
    OpenReference in = OpenReference::open(file, failure);
    if (!in.is_open()) return false;
    Reading r{in};
    r.answers = &out;
    read_sqroot_reference(r);
    return true;
}
