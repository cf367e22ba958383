// The pieces of jury judge that decide what a jury sees: how names are shown
// on the terminal, how wide a text is, how answers' line ends are turned and
// how the reference's test count is read, how big an answer may be.
#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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

// The copy made of an answer, read back; removed so that the next intake
// can make it again.
std::string taken_copy(const std::string& folder) {
    if (!file_exists(folder, "copy")) return "";
    std::string bytes = read_file(folder, "copy");
    std::filesystem::remove(folder + "/copy");
    return bytes;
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
        AnswerIntake intake = take_answer(folder, "SQROOT.SOL", max_size, LineEnds::as_is, folder + "/copy");
        EXPECT_EQ(intake.taken, taken) << intake.refusal;
        EXPECT_EQ(intake.failure, "");
        const std::string copy = taken_copy(folder);
        if (taken) {
            EXPECT_EQ(copy, answer);
        }
    }
    // A file that reads longer than its size says (a /proc file says 0) is
    // still held to the limit while it is read.
    for (std::uintmax_t max_size : {largest_max_size, UINTMAX_MAX}) {
        AnswerIntake intake = take_answer("/proc/self", "status", max_size, LineEnds::as_is, folder + "/copy");
        ASSERT_TRUE(intake.taken) << intake.refusal;
        const std::string copy = taken_copy(folder);
        EXPECT_TRUE(copy.starts_with("Name:")) << copy;
    }
    EXPECT_FALSE(take_answer("/proc/self", "status", 3, LineEnds::as_is, folder + "/copy").taken);
}

// The copy is made block by block: a CR LF split between two blocks is still
// one line end, an LF at the start of a block after another byte is lone,
// and a sparse answer's copy is as long and as sparse as the answer.
TEST(AnswerIntake, LineEndsAcrossReadBlocksAndSparseAnswers) {
    const std::string folder = make_scratch_folder();
    constexpr size_t block = 64 * 1024;
    struct Case {
        std::string answer;
        bool lone;
    };
    const std::string filler(block - 1, '7');
    for (const Case& answer : {Case{filler + "\r\n" + filler + "\r\n", false}, Case{filler + "7\n1\r\n", true},
                               Case{std::string(3 * block, 'x') + "\n", true}}) {
        write_file(folder, "SQROOT.SOL", answer.answer);
        for (LineEnds line_ends : {LineEnds::as_is, LineEnds::crlf}) {
            AnswerIntake intake = take_answer(folder, "SQROOT.SOL", largest_max_size, line_ends, folder + "/copy");
            ASSERT_TRUE(intake.taken) << intake.refusal;
            EXPECT_EQ(intake.had_lone_line_feed, answer.lone);
            EXPECT_EQ(taken_copy(folder), line_ends == LineEnds::crlf ? with_crlf_line_ends(answer.answer) : answer.answer);
        }
    }
    const std::string sparse = folder + "/SPARSE.SOL";
    {
        std::ofstream out(sparse, std::ios::binary);
        out << "1.414\n";
    }
    std::filesystem::resize_file(sparse, 512u << 20);
    AnswerIntake intake = take_answer(folder, "SPARSE.SOL", largest_max_size, LineEnds::crlf, folder + "/copy");
    ASSERT_TRUE(intake.taken) << intake.refusal;
    struct stat copy_status;
    ASSERT_EQ(stat((folder + "/copy").c_str(), &copy_status), 0);
    EXPECT_EQ(copy_status.st_size, (512 << 20) + 1);
    EXPECT_LT(copy_status.st_blocks * 512, 1 << 20) << "the holes were written out";
    EXPECT_FALSE(take_answer(folder, "SPARSE.SOL", (512u << 20) - 1, LineEnds::as_is, folder + "/copy2").taken);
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
