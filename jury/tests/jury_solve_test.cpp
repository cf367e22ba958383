// jury solve end to end: its answers get full marks from the real checkers
// on random references (a fixed seed), and it says when the reference it
// needs is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "jury_run.h"
#include "program_run.h"
#include "least_time.h"
#include "score_report.h"

namespace {

namespace fs = std::filesystem;

// The checkers are looked for in the folder that holds the jury program, so the build must put
// them all in that one place.
const fs::path bin = fs::path(JURY_PATH).parent_path();

// The checker run on folder: every test listed with the given points.
void expect_full_marks(const std::string& checker, const std::string& folder, const std::vector<int>& points) {
    ProgramRun run = run_without_terminal((bin / checker).string(), folder);
    // A failed ASSERT leaves this function alone: the calling test goes on with its next round, so
    // more than one bad reference can show in a run.
    ASSERT_EQ(run.exit_code, 0) << run.standard_output;
    ScoreReport report = read_score_report(run.standard_error);
    EXPECT_EQ(report.test_points, points) << run.standard_error;
    EXPECT_TRUE(report.total.has_value()) << run.standard_error;
}

TEST(JurySolve, DetailsAnswersGetFullMarksOnRandomReferences) {
    // std::mt19937 gives the same numbers for a seed with every standard library, and the tables
    // take plain remainders of them, so a failing round can be repeated on another machine.
    std::mt19937 random(8);
    for (int round = 0; round < 12; ++round) {
        const int tests = 1 + static_cast<int>(random() % 20);
        std::string reference = std::to_string(tests) + "\r\n";
        std::vector<int> points;
        for (int test = 0; test < tests; ++test) {
            TimeTable table;
            // n runs from 0 to 50. At 0 the test is a header line with no rows, and the digit
            // count below must not divide by it.
            table.n = static_cast<int>(random() % 51);
            // A row must fit the 255 characters the checker reads: with n
            // fields of k digits and n - 1 commas, k is at most 256 / n - 1.
            const int digits = table.n == 0 ? 5 : std::min(5, 256 / table.n - 1);
            // Ten to the power of digits, the first value too wide for a field. At n = 50 there
            // are 256 / 50 - 1 = 4 digits, a row takes 50 * 4 + 49 = 249 characters and widest is
            // 10000. At n = 42 there are 5 digits, 251 characters and widest is 100000, more than
            // uint16_t holds, hence the 32-bit type here and the cap below.
            uint32_t widest = 1;
            for (int k = 0; k < digits; ++k) widest *= 10;
            // Even tests draw from 0 to 9 and so have many equal times; odd ones use the whole
            // range that the row length and 16 bits allow.
            const uint32_t range = test % 2 == 0 ? 10 : std::min<uint32_t>(widest, 65536);
            std::string rows;
            for (int m = 0; m < table.n; ++m) {
                for (int d = 0; d < table.n; ++d) {
                    table.time[m][d] = static_cast<uint16_t>(random() % range);
                    if (d != 0) rows += ',';
                    rows += std::to_string(table.time[m][d]);
                }
                rows += "\r\n";
            }
            points.push_back(static_cast<int>(random() % 256));
            // The expected time comes from least_possible_time, so this test shows that the
            // answers and the checker agree with that function; least_time_test.cpp shows that its
            // time is the least. For n = 0 the time written is 0.
            reference += std::to_string(table.n) + " " + std::to_string(least_possible_time(table).time) + " " +
                         std::to_string(points.back()) + "\r\n" + rows;
        }
        const std::string folder = make_scratch_folder();
        write_file(folder, "DETAILS.ORI", reference);
        JuryRun solve = run_program(JURY_PATH, {"solve", "details"}, folder);
        ASSERT_EQ(solve.exit_code, 0) << solve.standard_error;
        write_file(folder, "DETAILS.SOL", solve.standard_output);
        expect_full_marks("details_checker", folder, points);
    }
}

TEST(JurySolve, SqrootAnswersFromEitherReferenceGetFullMarks) {
    std::mt19937 random(1125);
    for (int round = 0; round < 4; ++round) {
        const int tests = 1 + static_cast<int>(random() % 20);
        std::string data = std::to_string(tests) + "\r\n";
        for (int test = 0; test < tests; ++test) {
            data += std::to_string(random() % 65536) + "\r\n" + std::to_string(random() % 40) + "\r\n";
        }
        // From SQROOT.DAT alone: root_solver's own lines.
        const std::string folder = make_scratch_folder();
        write_file(folder, "SQROOT.DAT", data);
        // The folder goes in as an argument while the run is given "/", so the data is found
        // through the argument; the later solve of this round leaves the argument out.
        JuryRun from_data = run_program(JURY_PATH, {"solve", "sqroot", folder}, "/");
        ASSERT_EQ(from_data.exit_code, 0) << from_data.standard_error;

        std::string reference = std::to_string(tests) + "\r\n";
        std::vector<int> points;
        size_t at = 0;
        for (int test = 0; test < tests; ++test) {
            size_t end = from_data.standard_output.find("\r\n", at);
            // Without this stop a missing line would leave end at npos, and end + 2 would wrap
            // round to 1 and read the first answer again.
            ASSERT_NE(end, std::string::npos);
            points.push_back(1 + static_cast<int>(random() % 99));  // points of 0 are a problem of their own
            reference += std::to_string(points.back()) + "\r\n" + from_data.standard_output.substr(at, end - at) + "\r\n";
            at = end + 2;
        }
        write_file(folder, "SQROOT.ORI", reference);
        // The reference built from the tool's own lines has to pass jury check before it is used
        // to judge anything.
        JuryRun check = run_program(JURY_PATH, {"check"}, folder);
        EXPECT_EQ(check.exit_code, 0) << check.standard_output;

        // From SQROOT.ORI: its answer lines, which the checker passes.
        JuryRun from_reference = run_program(JURY_PATH, {"solve", "sqroot"}, folder);
        ASSERT_EQ(from_reference.exit_code, 0) << from_reference.standard_error;
        // Equal byte for byte: an answer keeps its text and its CR LF on the way through
        // SQROOT.ORI and back.
        EXPECT_EQ(from_reference.standard_output, from_data.standard_output);
        write_file(folder, "SQROOT.SOL", from_reference.standard_output);
        expect_full_marks("root_checker", folder, points);
    }
}

TEST(JurySolve, AbcAnswerIsAccepted) {
    const std::string folder = make_scratch_folder();
    JuryRun solve = run_program(JURY_PATH, {"solve", "abc"}, folder);
    ASSERT_EQ(solve.exit_code, 0);
    // 75 characters and CR LF. This has to be an ASSERT, since substr(75) throws on a shorter
    // string.
    ASSERT_EQ(solve.standard_output.size(), 77u);
    EXPECT_EQ(solve.standard_output.substr(75), "\r\n");
    write_file(folder, "ABC.SOL", solve.standard_output);
    ProgramRun run = run_without_terminal((bin / "abc_checker").string(), folder);
    EXPECT_EQ(run.exit_code, 0);
    // Compared as an optional, so a report with no verdict fails here just as a refusal does.
    EXPECT_EQ(read_abc_verdict(run.standard_error), std::optional<bool>(true)) << run.standard_error;
}

TEST(JurySolve, MissingReferenceExitsWith2) {
    const std::string folder = make_scratch_folder();
    for (const char* task : {"sqroot", "details"}) {
        JuryRun run = run_program(JURY_PATH, {"solve", task}, folder);
        EXPECT_EQ(run.exit_code, 2) << task;
        // Nothing may reach standard output, or a caller who redirects it to a .SOL file would
        // take it for an answer.
        EXPECT_EQ(run.standard_output, "") << task;
        EXPECT_NE(run.standard_error.find("jury solve: у теці немає"), std::string::npos) << run.standard_error;
    }
    // Written only after the loop, which needs a folder without DETAILS.ORI. The file then stands
    // where a folder is expected.
    write_file(folder, "DETAILS.ORI", "0\r\n");
    JuryRun file = run_program(JURY_PATH, {"solve", "details", "DETAILS.ORI"}, folder);
    EXPECT_EQ(file.exit_code, 2);
    EXPECT_EQ(file.standard_error, "jury solve: «DETAILS.ORI» не є текою\n");
    JuryRun unknown = run_program(JURY_PATH, {"solve", "roots"}, folder);
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.standard_error, "jury: невідома задача «roots»: має бути abc, details, sqroot (довідка: jury solve --help)\n");
}

}  // namespace
