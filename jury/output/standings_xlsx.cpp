// Results as XLSX workbooks, written with libxlsxwriter. A contest's: the
// sheet "Результати" with place, contestant, each task's total and the sum,
// then one sheet per task with the points of each test (and, when programs
// ran, each run's CPU seconds and peak MiB). A room's: the task's
// sheet alone, written by the same code. Points are numbers in the cells;
// places are text in every row, as the table writes them ("4", "2–3"), and
// so is "?" for an unknown total; the contest's date is a date cell. Names and notes are shown as the terminal table shows them
// (visible_text), so every cell is valid UTF-8 without control characters,
// and a cell is only ever written as text or a number, never as a formula.
#include "standings_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <fstream>
#include <iterator>
#include <memory>

#include "ranking.h"
#include "result_cells.h"
#include "scratch_folder.h"
#include "standings_text.h"
#include "system_reason.h"
#include "visible_text.h"

namespace {

// The longest text a cell holds is 32,767 characters; notes and names are
// cut well before, at a character's edge, with "…".
constexpr size_t longest_cell_text = 30000;

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// A run's figure to the decimals the terminal's table shows (scale 100: two).
double rounded(double value, double scale) { return std::round(value * scale) / scale; }

std::string system_text(lxw_error error) {
    switch (error) {
        case LXW_ERROR_CREATING_XLSX_FILE: return "не вдалося створити файл";
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE: return "не вдалося записати чи прочитати тимчасовий файл";
        case LXW_ERROR_MEMORY_MALLOC_FAILED: return "забракло пам'яті";
        default: return std::string("помилка бібліотеки libxlsxwriter: ") + lxw_strerror(error);
    }
}

// Writes cell by cell and keeps the first error; the rest are skipped.
class SheetWriter {
public:
    SheetWriter(lxw_worksheet* sheet, lxw_error& error) : sheet_(sheet), error_(error) {}

    void text(lxw_row_t row, lxw_col_t column, std::string_view value, lxw_format* format = nullptr) {
        std::string shown = visible_text(value, longest_cell_text);
        if (error_ == LXW_NO_ERROR) error_ = worksheet_write_string(sheet_, row, column, shown.c_str(), format);
    }
    void number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format = nullptr) {
        if (error_ == LXW_NO_ERROR) error_ = worksheet_write_number(sheet_, row, column, value, format);
    }
    void date(lxw_row_t row, lxw_col_t column, lxw_datetime value, lxw_format* format) {
        if (error_ == LXW_NO_ERROR) error_ = worksheet_write_datetime(sheet_, row, column, &value, format);
    }
    void points(lxw_row_t row, lxw_col_t column, const std::optional<int>& value) {
        if (value) number(row, column, *value);
        else text(row, column, "?");
    }
    void width(lxw_col_t first, lxw_col_t last, double characters) {
        if (error_ == LXW_NO_ERROR) error_ = worksheet_set_column(sheet_, first, last, characters, nullptr);
    }

private:
    lxw_worksheet* sheet_;
    lxw_error& error_;
};

// A date written YYYY-MM-DD (as contest.toml's TOML date is shown), when it
// is one a spreadsheet can hold (from 1900); none for any other text.
std::optional<lxw_datetime> date_of(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char end = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 ||
        text[4] != '-' || text[7] != '-' || text.find_first_not_of("0123456789-") != std::string::npos) {
        return std::nullopt;
    }
    constexpr int days_in_month[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days_in_month[month - 1] ||
        (month == 2 && day == 29 && !leap)) {
        return std::nullopt;
    }
    return lxw_datetime{year, month, day, 0, 0, 0};
}

// Title, date and the marks that qualify the results, one per line from the
// first row; the row the table's header goes in. A date is a date cell,
// shown as it is written; other text stays text.
lxw_row_t write_heading(SheetWriter& sheet, const ContestResults& results, lxw_format* bold, lxw_format* date) {
    lxw_row_t row = 0;
    sheet.text(row++, 0, results.title.empty() ? "Результати" : results.title, bold);
    if (std::optional<lxw_datetime> day = date_of(results.date)) sheet.date(row++, 0, *day, date);
    else if (!results.date.empty()) sheet.text(row++, 0, results.date);
    for (const StandingsRemark& remark : standings_remarks(results)) sheet.text(row++, 0, remark.text + ".");
    return row + 1;
}

void write_standings_sheet(SheetWriter& sheet, lxw_worksheet* worksheet, const ContestResults& results,
                           lxw_format* bold, lxw_format* date) {
    lxw_row_t row = write_heading(sheet, results, bold, date);
    lxw_col_t column = 0;
    sheet.text(row, column++, "Місце", bold);
    sheet.text(row, column++, "Учасник", bold);
    for (const ContestTask& task : results.tasks) sheet.text(row, column++, upper_task_name(task.task), bold);
    sheet.text(row, column, "Сума", bold);
    worksheet_freeze_panes(worksheet, row + 1, 0);
    for (const Standing& standing : results.standings) {
        ++row;
        column = 0;
        // Text in every row, as the table shows it: a column of "4" beside
        // "2–3" would be numbers and text mixed.
        sheet.text(row, column++, standing.place ? place_text(*standing.place) : "—");
        sheet.text(row, column++, standing.contestant);
        for (size_t k = 0; k < results.tasks.size(); ++k) {
            sheet.points(row, column++, k < standing.tasks.size() ? standing.tasks[k].total
                                                                  : std::nullopt);
        }
        sheet.number(row, column, standing.sum);
    }
    sheet.width(0, 0, 8);
    sheet.width(1, 1, 30);
    sheet.width(2, static_cast<lxw_col_t>(2 + results.tasks.size()), 10);
}

// One contestant's row of a task's sheet.
struct TaskRow {
    const std::string* contestant;
    const ContestantResult* result;
    std::optional<int> points;  // the task's total as the sheet shows it
};

// Contestant, the points of each of tests, the task's total and the notes;
// ABC has no tests, only its total. With the task's maxima (a contest knows
// them), a row under the header gives each test's most. With programs run,
// the CPU seconds and peak MiB of each run come before the notes, as in the
// terminal's table; empty where the program did not run.
void write_task_sheet(SheetWriter& sheet, lxw_worksheet* worksheet, size_t tests, const ContestTask* maxima,
                      bool programs_run, const std::vector<TaskRow>& rows, lxw_format* bold) {
    lxw_row_t row = 0;
    lxw_col_t column = 0;
    sheet.text(row, column++, "Учасник", bold);
    for (size_t test = 1; test <= tests; ++test) sheet.text(row, column++, "Тест " + std::to_string(test), bold);
    sheet.text(row, column++, "Бали", bold);
    if (programs_run) {
        sheet.text(row, column++, "ЦП, с", bold);
        sheet.text(row, column++, "МіБ", bold);
    }
    const lxw_col_t notes_column = column;
    sheet.text(row, notes_column, "Примітки", bold);
    if (maxima) {
        ++row;
        column = 0;
        sheet.text(row, column++, "найбільше", bold);
        for (size_t test = 0; test < tests; ++test, ++column) {
            if (test < maxima->test_points.size()) sheet.number(row, column, maxima->test_points[test], bold);
        }
        sheet.number(row, column, maxima->maximum, bold);
    }
    worksheet_freeze_panes(worksheet, row + 1, 1);
    for (const TaskRow& task_row : rows) {
        const ContestantResult& result = *task_row.result;
        ++row;
        column = 0;
        sheet.text(row, column++, *task_row.contestant);
        for (size_t test = 0; test < tests; ++test, ++column) {
            if (test < result.tests.size() && result.tests[test]) sheet.number(row, column, *result.tests[test]);
        }
        sheet.points(row, column++, task_row.points);
        if (programs_run && result.run && result.run->cpu_seconds) {
            sheet.number(row, column, rounded(*result.run->cpu_seconds, 100));
            if (result.run->memory_mib) sheet.number(row, column + 1, rounded(*result.run->memory_mib, 10));
        }
        if (!result.notes.empty()) sheet.text(row, notes_column, joined_notes(result));
    }
    sheet.width(0, 0, 30);
    sheet.width(notes_column, notes_column, 60);
}

// A contest task's sheet: every contestant in the standings' order.
void write_contest_task_sheet(SheetWriter& sheet, lxw_worksheet* worksheet, const ContestResults& results, size_t k,
                              lxw_format* bold) {
    const ContestTask& task = results.tasks[k];
    std::vector<TaskRow> rows;
    for (const Standing& standing : results.standings) {
        if (k >= standing.tasks.size()) continue;
        rows.push_back({&standing.contestant, &standing.tasks[k], standing.tasks[k].total});
    }
    write_task_sheet(sheet, worksheet, task.test_points.size(), &task, results.programs_run, rows, bold);
}

// The workbook at file, its sheets added by add_sheets; the first error of
// any sheet or of the closing is the one told, and a workbook not written
// whole is removed.
template <typename AddSheets>
bool write_workbook(const std::filesystem::path& file, std::string& failure, const AddSheets& add_sheets) {
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new(file.c_str()));
    if (!workbook) {
        failure = "не вдалося почати таблицю XLSX: забракло пам'яті";
        return false;
    }
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);
    lxw_error error = LXW_NO_ERROR;
    add_sheets(workbook.get(), bold, error);

    lxw_error closing = workbook_close(workbook.release());
    if (error == LXW_NO_ERROR) error = closing;
    if (error != LXW_NO_ERROR) {
        failure = "не вдалося записати таблицю XLSX " + visible_text(file.string()) + ": " + system_text(error);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);  // what was written is not the whole table
        return false;
    }
    return true;
}

// A sheet added to the workbook; none, with the error kept, when it cannot be.
lxw_worksheet* added_sheet(lxw_workbook* workbook, const std::string& name, lxw_error& error) {
    if (error != LXW_NO_ERROR) return nullptr;
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, name.c_str());
    if (!worksheet) error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    return worksheet;
}

}  // namespace

bool write_standings_xlsx(const std::filesystem::path& file, const ContestResults& results, std::string& failure) {
    return write_workbook(file, failure, [&](lxw_workbook* workbook, lxw_format* bold, lxw_error& error) {
        if (lxw_worksheet* standings = added_sheet(workbook, "Результати", error)) {
            lxw_format* date = workbook_add_format(workbook);
            format_set_num_format(date, "yyyy-mm-dd");
            SheetWriter sheet(standings, error);
            write_standings_sheet(sheet, standings, results, bold, date);
        }
        for (size_t k = 0; k < results.tasks.size(); ++k) {
            lxw_worksheet* worksheet = added_sheet(workbook, upper_task_name(results.tasks[k].task), error);
            if (!worksheet) break;
            SheetWriter sheet(worksheet, error);
            write_contest_task_sheet(sheet, worksheet, results, k, bold);
        }
    });
}

bool write_room_xlsx(const std::filesystem::path& file, Task task, const RoomResults& results, std::string& failure) {
    return write_workbook(file, failure, [&](lxw_workbook* workbook, lxw_format* bold, lxw_error& error) {
        lxw_worksheet* worksheet = added_sheet(workbook, upper_task_name(task), error);
        if (!worksheet) return;
        std::vector<TaskRow> rows;
        for (const ContestantResult& row : results.rows) rows.push_back({&row.contestant, &row, row.total});
        SheetWriter sheet(worksheet, error);
        write_task_sheet(sheet, worksheet, static_cast<size_t>(std::max(0, results.test_columns)), nullptr,
                         results.programs_run, rows, bold);
    });
}

std::optional<std::string> workbook_bytes(const WorkbookWrite& write, const std::filesystem::path& destination,
                                          std::string& bytes) {
    const std::string shown = visible_text(destination.string());
    try {
        ScratchFolder scratch;
        const std::filesystem::path workbook = scratch.path() / "results.xlsx";
        std::string failure;
        if (!write(workbook, failure)) return "не вдалося записати " + shown + (failure.empty() ? "" : ": " + failure);
        std::ifstream in(workbook, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.is_open() || in.bad()) return "не вдалося прочитати зроблений файл XLSX для " + shown;
    } catch (const std::filesystem::filesystem_error& error) {
        return "не вдалося зробити тимчасову теку для " + shown + ": " + system_reason(error.code().value());
    }
    return std::nullopt;
}
