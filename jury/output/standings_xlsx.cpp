// The standings as an XLSX workbook, written with libxlsxwriter: the sheet
// "Результати" with place, contestant, each task's total and the sum, then
// one sheet per task with the points of each test. Points are numbers in the
// cells; a place shared by several contestants ("2–3") and "?" for an unknown
// total are text. Names and notes are shown as the terminal table shows them
// (visible_text), so every cell is valid UTF-8 without control characters.
#include "standings_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

#include "result_cells.h"
#include "visible_text.h"

namespace {

// The longest text a cell holds is 32,767 characters; notes and names are
// cut well before, at a character's edge, with "…".
constexpr size_t longest_cell_text = 30000;

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

std::string upper_task_name(Task task) {
    std::string name(task_files(task).name);
    for (char& letter : name) letter = static_cast<char>(letter - 'a' + 'A');
    return name;
}

// ABC's row says accepted or not; accepted is worth the task's maximum
// (abc_points).
std::optional<int> task_points(const ContestTask& task, const ContestantResult& row) {
    if (task.task != Task::abc || !row.total) return row.total;
    return *row.total > 0 ? task.maximum : 0;
}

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

// Title, date and the marks that qualify the results, one per line from the
// first row; the row the table's header goes in.
lxw_row_t write_heading(SheetWriter& sheet, const ContestResults& results, lxw_format* bold) {
    lxw_row_t row = 0;
    sheet.text(row++, 0, results.title.empty() ? "Результати" : results.title, bold);
    if (!results.date.empty()) sheet.text(row++, 0, results.date);
    if (results.provisional) {
        sheet.text(row++, 0,
                   "Результати попередні: для деяких відповідей програма перевірки не дійшла до висновку (?), "
                   "тож ці учасники поки не мають місця.");
    }
    if (results.reference_check_skipped) {
        sheet.text(row++, 0, "Еталонні файли перед оцінюванням не перевірено (--skip-reference-check).");
    }
    if (results.programs_run && !results.sandboxed) {
        sheet.text(row++, 0, "Програми учасників виконано без пісочниці (--no-sandbox).");
    }
    return row + 1;
}

void write_standings_sheet(SheetWriter& sheet, lxw_worksheet* worksheet, const ContestResults& results,
                           lxw_format* bold) {
    lxw_row_t row = write_heading(sheet, results, bold);
    lxw_col_t column = 0;
    sheet.text(row, column++, "Місце", bold);
    sheet.text(row, column++, "Учасник", bold);
    for (const ContestTask& task : results.tasks) sheet.text(row, column++, upper_task_name(task.task), bold);
    sheet.text(row, column, "Сума", bold);
    worksheet_freeze_panes(worksheet, row + 1, 0);
    for (const Standing& standing : results.standings) {
        ++row;
        column = 0;
        if (!standing.place) {
            sheet.text(row, column++, "—");
        } else if (standing.place->first == standing.place->last) {
            sheet.number(row, column++, standing.place->first);
        } else {
            sheet.text(row, column++, std::to_string(standing.place->first) + "–" + std::to_string(standing.place->last));
        }
        sheet.text(row, column++, standing.contestant);
        for (size_t k = 0; k < results.tasks.size(); ++k) {
            sheet.points(row, column++, k < standing.tasks.size() ? task_points(results.tasks[k], standing.tasks[k])
                                                                  : std::nullopt);
        }
        sheet.number(row, column, standing.sum);
    }
    sheet.width(0, 0, 8);
    sheet.width(1, 1, 30);
    sheet.width(2, static_cast<lxw_col_t>(2 + results.tasks.size()), 10);
}

// Contestant, the points of each test (a row under the header gives each
// test's most), the task's total and the notes. ABC has no tests: its total.
void write_task_sheet(SheetWriter& sheet, lxw_worksheet* worksheet, const ContestResults& results, size_t k,
                      lxw_format* bold) {
    const ContestTask& task = results.tasks[k];
    lxw_row_t row = 0;
    lxw_col_t column = 0;
    sheet.text(row, column++, "Учасник", bold);
    for (size_t test = 1; test <= task.test_points.size(); ++test) {
        sheet.text(row, column++, "Тест " + std::to_string(test), bold);
    }
    sheet.text(row, column++, "Бали", bold);
    sheet.text(row, column, "Примітки", bold);
    ++row;
    column = 0;
    sheet.text(row, column++, "найбільше", bold);
    for (int most : task.test_points) sheet.number(row, column++, most, bold);
    sheet.number(row, column, task.maximum, bold);
    worksheet_freeze_panes(worksheet, row + 1, 1);
    for (const Standing& standing : results.standings) {
        if (k >= standing.tasks.size()) continue;
        const ContestantResult& result = standing.tasks[k];
        ++row;
        column = 0;
        sheet.text(row, column++, standing.contestant);
        for (size_t test = 0; test < task.test_points.size(); ++test, ++column) {
            if (test < result.tests.size() && result.tests[test]) sheet.number(row, column, *result.tests[test]);
        }
        sheet.points(row, column++, task_points(task, result));
        if (!result.notes.empty()) sheet.text(row, column, joined_notes(result));
    }
    sheet.width(0, 0, 30);
    sheet.width(static_cast<lxw_col_t>(task.test_points.size() + 2), static_cast<lxw_col_t>(task.test_points.size() + 2),
                60);
}

}  // namespace

bool write_standings_xlsx(const std::filesystem::path& file, const ContestResults& results, std::string& failure) {
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new(file.c_str()));
    if (!workbook) {
        failure = "не вдалося почати таблицю XLSX: забракло пам'яті";
        return false;
    }
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);

    lxw_error error = LXW_NO_ERROR;
    lxw_worksheet* standings = workbook_add_worksheet(workbook.get(), "Результати");
    if (!standings) error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (error == LXW_NO_ERROR) {
        SheetWriter sheet(standings, error);
        write_standings_sheet(sheet, standings, results, bold);
    }
    for (size_t k = 0; k < results.tasks.size() && error == LXW_NO_ERROR; ++k) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), upper_task_name(results.tasks[k].task).c_str());
        if (!worksheet) {
            error = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        SheetWriter sheet(worksheet, error);
        write_task_sheet(sheet, worksheet, results, k, bold);
    }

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
