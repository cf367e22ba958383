// The standings workbook read back with openpyxl: its sheets and their
// names, Cyrillic intact, points as numbers, a contest of programs' CPU
// seconds and peak memory per run; and a workbook that cannot be written is
// reported and leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "program_run.h"
#include "standings_fixture.h"
#include "standings_xlsx.h"
#include "workbook_reading.h"

namespace {

// The cell as the fixture's table writes it: whole numbers as numbers, but
// places as text in every row.
nlohmann::json expected_cell(const std::string& shown, bool place) {
    if (!place && !shown.empty() && shown.find_first_not_of("0123456789") == std::string::npos) {
        return cell_number(std::stoi(shown));
    }
    return cell_text(shown);
}

TEST(StandingsXlsx, HoldsTheStandingsThenOneSheetPerTaskWithNumbersAsNumbers) {
    if (!openpyxl_present()) GTEST_SKIP() << "no python3-openpyxl for /usr/bin/python3";
    const std::string folder = make_scratch_folder();
    const ContestResults results = standings_fixture();
    std::string failure;
    ASSERT_TRUE(write_standings_xlsx(folder + "/standings.xlsx", results, failure)) << failure;

    const nlohmann::json sheets = read_workbook(folder + "/standings.xlsx");
    ASSERT_EQ(sheets.size(), 4u);

    std::vector<std::string> names;
    for (const auto& sheet : sheets) names.push_back(sheet["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Результати", "SQROOT", "DETAILS", "ABC"}));

    // The standings: title, date and the provisional mark above the table.
    const nlohmann::json& standings = sheets[0]["rows"];
    EXPECT_EQ(standings[0][0], cell_text(results.title));
    EXPECT_EQ(standings[1][0], cell_text(results.date));
    // A date as TOML writes one is a date cell; any other text stays text.
    for (const auto& [date, cell] : {std::pair<std::string, nlohmann::json>{"2026-03-15", {"d", "2026-03-15"}},
                                     {"2026-02-30", cell_text("2026-02-30")},
                                     {"15.03.2026", cell_text("15.03.2026")}}) {
        ContestResults dated = results;
        dated.date = date;
        ASSERT_TRUE(write_standings_xlsx(folder + "/dated.xlsx", dated, failure)) << failure;
        EXPECT_EQ(read_workbook(folder + "/dated.xlsx")[0]["rows"][1][0], cell) << date;
    }
    EXPECT_NE(standings[2][0][1].get<std::string>().find("попередні"), std::string::npos);
    size_t header = 0;
    while (header < standings.size() && standings[header][0] != cell_text("Місце")) ++header;
    ASSERT_LT(header, standings.size());
    EXPECT_EQ(standings[header], (nlohmann::json::array({cell_text("Місце"), cell_text("Учасник"), cell_text("SQROOT"),
                                                 cell_text("DETAILS"), cell_text("ABC"), cell_text("Сума")})));
    const auto table = fixture_table();
    ASSERT_EQ(standings.size(), header + 1 + table.size());
    for (size_t k = 0; k < table.size(); ++k) {
        nlohmann::json expected = nlohmann::json::array();
        for (const std::string& shown : table[k]) expected.push_back(expected_cell(shown, expected.empty()));
        expected[5] = cell_number(results.standings[k].sum);  // the known totals added; no "+ ?" in a number
        EXPECT_EQ(standings[header + 1 + k], expected) << "row " << k;
    }

    // A task's sheet: the most of each test under the header, then a row per
    // contestant; a test the report did not list is an empty cell.
    const nlohmann::json& sqroot = sheets[1]["rows"];
    EXPECT_EQ(sqroot[0], (nlohmann::json::array({cell_text("Учасник"), cell_text("Тест 1"), cell_text("Тест 2"),
                                         cell_text("Тест 3"), cell_text("Тест 4"), cell_text("Бали"),
                                         cell_text("Примітки")})));
    EXPECT_EQ(sqroot[1], (nlohmann::json::array({cell_text("найбільше"), cell_number(5), cell_number(5), cell_number(10),
                                         cell_number(10), cell_number(30), nullptr})));
    EXPECT_EQ(sqroot[7], (nlohmann::json::array({cell_text("Ґалаґан Ігор"), cell_number(5), cell_number(5), nullptr, nullptr,
                                         cell_text("?"), cell_text("програма перевірки завершилася сигналом 11")})));
    const nlohmann::json& abc = sheets[3]["rows"];
    EXPECT_EQ(abc[0], (nlohmann::json::array({cell_text("Учасник"), cell_text("Бали"), cell_text("Примітки")})));
    EXPECT_EQ(abc[2], (nlohmann::json::array({cell_text("Іваненко Олена"), cell_number(2), nullptr})));
    EXPECT_EQ(abc[3][1], cell_number(0));
}

TEST(StandingsXlsx, ATaskSheetOfProgramsGivesEachRunsCpuSecondsAndPeakMemory) {
    if (!openpyxl_present()) GTEST_SKIP() << "no python3-openpyxl for /usr/bin/python3";
    const std::string folder = make_scratch_folder();
    std::string failure;
    ASSERT_TRUE(write_standings_xlsx(folder + "/standings.xlsx", program_runs_fixture(), failure)) << failure;
    const nlohmann::json sheets = read_workbook(folder + "/standings.xlsx");
    ASSERT_EQ(sheets.size(), 4u);

    const nlohmann::json& sqroot = sheets[1]["rows"];
    // The two run columns stand between the points and the notes; the same sheet of the contest
    // without programs, checked above, does not have them.
    EXPECT_EQ(sqroot[0], (nlohmann::json::array({cell_text("Учасник"), cell_text("Тест 1"), cell_text("Тест 2"),
                                         cell_text("Тест 3"), cell_text("Тест 4"), cell_text("Бали"),
                                         cell_text("ЦП, с"), cell_text("МіБ"), cell_text("Примітки")})));
    // The fixture's 0.012 s and 3.26 MiB come back as 0.01 and 3.3. The cells are compared as
    // numbers, so rounding in the display format alone would not be enough if the reader returns
    // stored values.
    EXPECT_EQ(sqroot[2], (nlohmann::json::array({cell_text("Іваненко Олена"), cell_number(5), cell_number(5), cell_number(10),
                                         cell_number(9), cell_number(29), cell_number(0.01), cell_number(3.3), nullptr})));
    // A program that never ran (it did not compile) has no figures.
    EXPECT_EQ(sqroot[6], (nlohmann::json::array({cell_text("<script>alert(1)</script>"), cell_number(0), cell_number(0),
                                         cell_number(0), cell_number(0), cell_number(0), nullptr, nullptr,
                                         cell_text("помилка компіляції: sqroot.c:3:5: error: "
                                                   "<script>window.pwned=4</script>")})));
    const nlohmann::json& abc = sheets[3]["rows"];
    EXPECT_EQ(abc[0], (nlohmann::json::array({cell_text("Учасник"), cell_text("Бали"), cell_text("ЦП, с"),
                                      cell_text("МіБ"), cell_text("Примітки")})));
    // A program that ran and then failed keeps its figures: 0.01 s and 1 MiB beside exit code 3.
    EXPECT_EQ(abc[3], (nlohmann::json::array({cell_text("<script>document.title='PWNED';window.pwned=1</script>"),
                                      cell_number(0), cell_number(0.01), cell_number(1),
                                      cell_text("помилка виконання: код завершення 3")})));
}

// Needs no openpyxl, and so no skip, because no workbook is read back.
TEST(StandingsXlsx, AWorkbookThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    const std::string folder = make_scratch_folder();
    // The parent folder is never created, so the file cannot be opened for writing, whatever
    // rights the test runs with.
    const std::string file = folder + "/no such folder/standings.xlsx";
    std::string failure;
    EXPECT_FALSE(write_standings_xlsx(file, standings_fixture(), failure));
    // The failure text must say what went wrong in words for the user; a false result alone is not
    // enough.
    EXPECT_NE(failure.find("не вдалося записати таблицю XLSX"), std::string::npos) << failure;
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
