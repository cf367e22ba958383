// The bulk comparison of answer lines and the bulk discarding of a reference
// answer, held against the character-at-a-time rules they stand for: after
// each, both files must hold exactly the same unread bytes and the last pair
// read must be the same, wherever the lines part, end or cross the edge of a
// read window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "answer_lines.h"
#include "program_run.h"
#include "text_file.h"

namespace {

// The rules as written: a pair is read before each test, and the loop ends
// when the pair differs or either file is at a line end.
LastPair compare_one_by_one(TextFile& reference, TextFile& solution) {
    LastPair last;
    do {
        last.reference_char = read_char(reference);
        last.solution_char = read_char(solution);
    } while (last.reference_char == last.solution_char && !at_end_of_line(solution) && !at_end_of_line(reference));
    return last;
}

void discard_one_by_one(TextFile& reference) {
    while (!at_end_of_line(reference)) read_char(reference);
}

std::string unread_bytes(TextFile& file) {
    std::string rest;
    for (int byte = peek_byte(file); byte >= 0; byte = peek_byte(file)) {
        rest += static_cast<char>(byte);
        consume_byte(file);
    }
    return rest;
}

// Where both ways of judging one pair of files ended up.
struct Outcome {
    LastPair last;
    std::string reference_rest;
    std::string solution_rest;
};

struct AnswerFiles {
    std::string reference;  // the points line, then the reference answer and what follows
    std::string solution;   // the contestant's line and what follows
};

// Opens both files, passes over the reference's points line as the checker
// does (so the reference's windows are shifted against the solution's),
// compares the answer lines and then discards the rest of the reference
// answer (nothing when it is already at its line end).
Outcome judge(const std::string& folder, bool in_bulk) {
    auto reference = std::make_unique<TextFile>();
    auto solution = std::make_unique<TextFile>();
    open_for_reading(*reference, (folder + "/SQROOT.ORI").c_str());
    open_for_reading(*solution, (folder + "/SQROOT.SOL").c_str());
    read_integer(*reference);
    skip_line(*reference);
    Outcome outcome;
    outcome.last = in_bulk ? compare_answer_lines(*reference, *solution) : compare_one_by_one(*reference, *solution);
    if (in_bulk) {
        skip_to_line_end(*reference);
    } else {
        discard_one_by_one(*reference);
    }
    outcome.reference_rest = unread_bytes(*reference);
    outcome.solution_rest = unread_bytes(*solution);
    close_file(*reference);
    close_file(*solution);
    return outcome;
}

void expect_same_as_one_by_one(const std::string& folder, const AnswerFiles& files, const std::string& label) {
    write_file(folder, "SQROOT.ORI", files.reference);
    write_file(folder, "SQROOT.SOL", files.solution);
    const Outcome plain = judge(folder, false);
    const Outcome bulk = judge(folder, true);
    EXPECT_EQ(int{bulk.last.reference_char}, int{plain.last.reference_char}) << label;
    EXPECT_EQ(int{bulk.last.solution_char}, int{plain.last.solution_char}) << label;
    EXPECT_EQ(bulk.reference_rest.size(), plain.reference_rest.size()) << label;
    EXPECT_TRUE(bulk.reference_rest == plain.reference_rest) << label;
    EXPECT_EQ(bulk.solution_rest.size(), plain.solution_rest.size()) << label;
    EXPECT_TRUE(bulk.solution_rest == plain.solution_rest) << label;
}

const std::string next_test = "\r\n20\r\n2.000\r\n";

TEST(AnswerLineComparison, ShortLinesAgreeWithTheRulesOneByOne) {
    const std::string points = "10\r\n";
    const std::vector<AnswerFiles> cases = {
        {points + "1.414" + next_test, "1.414\r\n2.000\r\n"},
        {points + "1.414" + next_test, "1.415\r\n"},
        {points + "1.414" + next_test, "1.5\r\n"},
        {points + "1.414" + next_test, "1.41\r\n"},
        {points + "1.414" + next_test, "1.4142\r\n"},
        {points + "1.414" + next_test, "1.414 \r\n"},
        {points + "1.414" + next_test, "1.414"},            // the last line, no line end
        {points + "1.414" + next_test, "1.41"},             // ends early at the physical end
        {points + "1.414" + next_test, "1.414\x1a junk"},   // 26 ends the text
        {points + "1.414" + next_test, "1.414\n1.414\n"},  // a lone LF is no line end
        {points + "1.414", "1.414\r\n"},                    // the reference's physical end
        {points + "1.414\x1a", "1.4142\r\n"},
        {points + "1.4\x1a" "14\r\n", "1.414\r\n"},
        {points + "\r\n20\r\n2.000\r\n", "1\r\n2.000\r\n"},  // an empty reference answer
        {points + "\n1.414\r\n", "\n1.414\r\n"},             // an LF begins both lines
        {points, "1\r\n"},                                   // no reference answer at all
        {points + "\x1a", "1\r\n"},
        {points + "\x1a" "7\r\n", "1\r\n"},
        {points + "7", "7\r"},
        {points + "7\r", "7"},
    };
    const std::string folder = make_scratch_folder();
    for (size_t i = 0; i < cases.size(); ++i) expect_same_as_one_by_one(folder, cases[i], "case " + std::to_string(i));
}

// Long lines in which the lines part, or one or both end, at every offset
// around the solution's first window edge; the reference's points line
// shifts its own edge a few bytes earlier, and a longer points line moves it
// past the solution's.
TEST(AnswerLineComparison, LongLinesAgreeAtEveryWindowEdge) {
    enum class Change {
        differ,
        solution_ends,
        reference_ends,
        both_end,
        reference_text_ends,
        both_texts_end,
        solution_file_ends
    };
    const Change changes[] = {Change::differ,   Change::solution_ends,       Change::reference_ends,
                              Change::both_end, Change::reference_text_ends, Change::both_texts_end,
                              Change::solution_file_ends};
    const std::string points_lines[] = {"10\r\n", std::string(20, ' ') + "10\r\n"};
    const uint32_t edge = read_block_size;
    const std::string folder = make_scratch_folder();
    for (const std::string& points : points_lines) {
        for (uint32_t at = edge - 10; at <= edge + 10; ++at) {
            for (Change change : changes) {
                std::string line(edge + 40, '7');
                for (size_t k = 0; k < line.size(); k += 97) line[k] = static_cast<char>('0' + k % 10);
                std::string reference = line + "\r\n";
                std::string solution = line + "\r\n";
                switch (change) {
                    case Change::differ: solution[at] = 'x'; break;
                    case Change::solution_ends: solution[at] = '\r'; break;
                    case Change::reference_ends: reference[at] = '\r'; break;
                    case Change::both_end:
                        reference[at] = '\r';
                        solution[at] = '\r';
                        break;
                    case Change::reference_text_ends: reference[at] = '\x1a'; break;
                    case Change::both_texts_end:
                        reference[at] = '\x1a';
                        solution[at] = '\x1a';
                        break;
                    case Change::solution_file_ends: solution.resize(at); break;
                }
                expect_same_as_one_by_one(folder, {points + reference + next_test, solution + "2.000\r\n"},
                                          "offset " + std::to_string(at) + " change " +
                                              std::to_string(static_cast<int>(change)) + " points line " +
                                              std::to_string(points.size()));
            }
        }
    }
}

TEST(AnswerLineComparison, EqualRunStopsAtTheFirstDifferenceOrLineEnd) {
    struct Case {
        std::string reference, solution;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"", "", 0},
        {"abcdefghijklmnopq", "abcdefghijklmnopq", 17},
        {"abcdefghijklmnopq", "abcdefgXijklmnopq", 7},
        {"abcdefghijklmnopq", "abcdefghijklmnopX", 16},
        {"abcdefgh\rjklmnopq", "abcdefgh\rjklmnopq", 8},
        {"abcdefghijklm\x1aopq", "abcdefghijklm\x1aopq", 13},
        {"abcdefghijklmnopq", "abcdefghij\rlmnopq", 10},
        {"\x0c\x0e\x19\x1b\x8d\x9a\xff\x0d", "\x0c\x0e\x19\x1b\x8d\x9a\xff\x0d", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(length_of_equal_run(reinterpret_cast<const uint8_t*>(c.reference.data()),
                                      reinterpret_cast<const uint8_t*>(c.solution.data()),
                                      static_cast<uint32_t>(c.reference.size())),
                  c.expected)
            << c.reference;
    }
}

}  // namespace
