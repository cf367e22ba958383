// The pieces of jury judge that decide what a jury sees: how names are shown
// on the terminal, how wide a text is, how answers' line ends are turned and
// how the reference's test count is read, how big an answer may be.
#include <gtest/gtest.h>

#include <sstream>

#include "answer_intake.h"
#include "judge_results.h"
#include "program_run.h"

namespace {

TEST(VisibleText, ShowsControlsAndBadBytesAsEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"alice", "alice"},
        {"Іваненко", "Іваненко"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"tab\there", "tab\\x09here"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b" "31m", "csi\\u009b31m"},
        {"back\\slash", "back\\\\slash"},
        {"bad\xff", "bad\\xff"},
        {"cut\xd0", "cut\\xd0"},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        // Invisible characters that would make a text read otherwise.
        {"4\u200b", "4\\u200b"},
        {"abc\u202edcba", "abc\\u202edcba"},
        {"\ufeffbom", "\\ufeffbom"},
        {"soft\u00adhyphen", "soft\\u00adhyphen"},
        {"line\u2028break", "line\\u2028break"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(visible_text(text), shown) << text;
    EXPECT_EQ(visible_text("0123456789", 4), "0123…");
}

TEST(DisplayWidth, CountsColumnsNotBytes) {
    const std::pair<std::string, int> cases[] = {
        {"", 0}, {"abc", 3}, {"сума", 4}, {"e\xcc\x81", 1}, {"\xe4\xb8\xad\xe6\x96\x87", 4}, {"\xff", 1},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(display_width(text), width) << text;
}

TEST(LineEnds, OnlyLoneLineFeedsAreTurned) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a\r\nb\r\n", "a\r\nb\r\n"}, {"a\nb\n", "a\r\nb\r\n"}, {"\n", "\r\n"},
        {"a\r\n\nb", "a\r\n\r\nb"}, {"a\rb", "a\rb"},
    };
    for (const auto& [bytes, turned] : cases) {
        EXPECT_EQ(with_crlf_line_ends(bytes), turned);
        EXPECT_EQ(has_lone_line_feed(bytes), bytes != turned);
    }
}

TEST(AnswerIntake, SizeLimitHoldsAtItsEdgesAndAtTheLargestNumber) {
    const std::string folder = make_scratch_folder();
    const std::string answer = "1.414\r\n1.732\r\n";
    write_file(folder, "SQROOT.SOL", answer);
    const std::pair<std::uintmax_t, bool> cases[] = {
        {answer.size(), true}, {answer.size() - 1, false}, {0, false}, {largest_max_size, true},
        // No limit plus one byte fits in a number, nor any buffer.
        {UINTMAX_MAX, true},
    };
    for (const auto& [max_size, taken] : cases) {
        SCOPED_TRACE(max_size);
        AnswerIntake intake = take_answer(folder, "SQROOT.SOL", max_size, LineEnds::as_is);
        EXPECT_EQ(intake.taken, taken) << intake.refusal;
        EXPECT_EQ(intake.bytes, taken ? answer : "");
    }
    // A file that reads longer than its size says (a /proc file says 0)
    // makes the buffer grow while reading, up to one byte past the limit.
    for (std::uintmax_t max_size : {largest_max_size, UINTMAX_MAX}) {
        AnswerIntake intake = take_answer("/proc/self", "status", max_size, LineEnds::as_is);
        ASSERT_TRUE(intake.taken) << intake.refusal;
        EXPECT_TRUE(intake.bytes.starts_with("Name:")) << intake.bytes;
    }
    EXPECT_FALSE(take_answer("/proc/self", "status", 3, LineEnds::as_is).taken);
}

TEST(Table, EmptyCellsShowAsDashesAndNotesAreJoined) {
    RoomResults results;
    results.test_columns = 2;
    results.rows.push_back({"a", {7, std::nullopt}, 7, {"one", "two"}, ""});
    results.rows.push_back({"bb", {std::nullopt, std::nullopt}, std::nullopt, {}, ""});
    std::ostringstream table;
    write_table(table, results);
    EXPECT_EQ(table.str(),
              "учасник  1  2  сума  примітки\n"
              "a        7  -     7  one; two\n"
              "bb       -  -     -\n");
}

}  // namespace
