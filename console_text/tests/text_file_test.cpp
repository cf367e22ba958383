// Text files: tokens and conversions, line ends, the end-of-text mark and the
// physical end, the 128-byte output blocks, and the numbered stops of every
// failing operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "text_file.h"

namespace {

// Runs the text-file layer on real files in a scratch folder that is made for each test and
// removed after it. Input tests put bytes on disk and open them through reading, while output
// tests write through a TextFile and look at the disk with contents. A failing operation ends the
// process with its number as exit code, so such calls sit in EXPECT_EXIT, which runs them in a
// child process. What the child does to a TextFile is lost to the parent, but what it does to the
// disk stays.
class TextFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/text_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    // Opens a file holding bytes for reading.
    TextFile& reading(const std::string& bytes) {
        // The unnamed stream is destroyed at the end of this statement, which flushes the bytes to
        // disk before the file is opened for reading.
        std::ofstream(path("input"), std::ios::binary) << bytes;
        open_for_reading(file, path("input").c_str());
        return file;
    }

    // Reads the file afresh by name, so it sees just the bytes already handed to the system and
    // none that a TextFile still buffers. The tests of blocks and stops depend on that difference.
    std::string contents(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::string folder;
    TextFile file{};
};

std::string text_of(const ShortString& string) {
    return std::string(reinterpret_cast<const char*>(string.bytes), string.length);
}

// The text must be at most 255 bytes, as its size is narrowed to a uint8_t.
ShortString make(const std::string& text) {
    ShortString result{};
    result.length = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) result.bytes[i] = static_cast<uint8_t>(text[i]);
    return result;
}

struct TokenCase {
    std::string input;
    int32_t value;
};

TEST_F(TextFileTest, ReadIntegerConvertsEveryAcceptedForm) {
    // Hexadecimal may use all 32 bits, so $FFFFFFFF is -1, while decimal must stay within the
    // signed range. Control bytes such as tab and 0x1f are passed over like blanks before a token.
    // With no token left the result is 0 and no stop. The literal before 42 is split because a hex
    // escape would otherwise take the digits in as well.
    const TokenCase cases[] = {
        {"  -17\r\n", -17},         {"$1F", 31},
        {"-$10", -16},              {"$FFFFFFFF", -1},
        {"$ffffffff", -1},          {"$7fffffff", 2147483647},
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
        {"+5", 5},                  {"0000000000000000000000000000007", 7},
        {"\t\x01\x1f" "42", 42},    {"268435455", 268435455},
        {"", 0},                    {"   \r\n  ", 0},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(read_integer(reading(c.input)), c.value) << c.input;
        close_file(file);
    }
}

TEST_F(TextFileTest, ReadIntegerStopsWith106OnAnythingElse) {
    const char* rejected[] = {"12abc", "2147483648", "-2147483649", "4294967295", "$100000000",
                              "+",     "-",          "$",           "+$",         "$G",
                              "1-",    "2684354559", "\x80"};
    for (const char* input : rejected) {
        // Opened outside the EXPECT_EXIT, so the child inherits the open file and the parent still
        // has it to close after the child has stopped.
        TextFile& opened = reading(input);
        EXPECT_EXIT(read_integer(opened), testing::ExitedWithCode(106), "") << input;
        close_file(file);
    }
}

// The reporting forms give what the stopping forms decide on, and go on.
TEST_F(TextFileTest, ReadIntegerTokenReportsWhatReadIntegerWouldStopOn) {
    struct Case {
        std::string input;
        bool found;
        int32_t value;
        uint16_t error_at;
        std::string token;
    };
    // error_at is the failing position counted from 1, or 0 for a good number: "12abc" fails at 3.
    // The end-of-text mark hides the 5 behind it, so no token is found there. The last input has
    // 33 digits, of which the token takes 32, giving 31 zeros and the 1.
    const Case cases[] = {
        {"  -17\r\n", true, -17, 0, "-17"},
        {"12abc 5", true, 0, 3, "12abc"},
        {"2147483648", true, 0, 11, "2147483648"},
        {"\r\n\r\n\x1a" "5", false, 0, 0, ""},
        {"", false, 0, 0, ""},
        {std::string(31, '0') + "12", true, 1, 0, std::string(31, '0') + "1"},
    };
    for (const Case& c : cases) {
        TextFile& input = reading(c.input);
        IntegerToken token = read_integer_token(input);
        EXPECT_EQ(token.found, c.found) << c.input;
        EXPECT_EQ(token.conversion.value, c.value) << c.input;
        EXPECT_EQ(token.conversion.error_at, c.error_at) << c.input;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(token.bytes), token.length), c.token) << c.input;
        close_file(file);
    }
    TextFile& input = reading("12abc 5");
    read_integer_token(input);
    // The rejected token was consumed whole, so reading goes on with the 5 and not with "abc".
    EXPECT_EQ(read_integer(input), 5);
}

TEST_F(TextFileTest, AReportedReadFailureEndsTheBytesInsteadOfStopping) {
    // Reading a folder's descriptor fails with EISDIR, which the layer
    // numbers 5.
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    TextFile input{};
    // The fields are filled in by hand because the opening functions already refuse a folder with
    // 5; this way the failure comes from the read itself.
    input.mode = FileMode::reading;
    input.descriptor = descriptor;
    EXPECT_EXIT(read_char(input), testing::ExitedWithCode(5), "");
    // The stop above happened in the child, so the parent's input is still unread and can meet the
    // same failure again, this time reporting it.
    input.reports_read_failure = true;
    EXPECT_EQ(read_char(input), end_of_text);
    EXPECT_EQ(input.read_failure, 5);
    EXPECT_TRUE(at_end_of_file(input));
    EXPECT_FALSE(read_integer_token(input).found);
    close(descriptor);
}

TEST_F(TextFileTest, ReadIntegerTakesAtMost32BytesAndLeavesTheRest) {
    // The first token is 31 zeros and the 1, which makes 32 bytes. The 2 stays unread and becomes
    // a token of its own.
    TextFile& input = reading(std::string(31, '0') + "12 7");
    EXPECT_EQ(read_integer(input), 1);
    EXPECT_EQ(read_integer(input), 2);
    EXPECT_EQ(read_integer(input), 7);
}

TEST_F(TextFileTest, ReadIntegerPassesOverLinesButNotOverEndOfText) {
    TextFile& input = reading("5\r\n\r\n   7\r\n7\x1a" "8");
    EXPECT_EQ(read_integer(input), 5);
    EXPECT_EQ(read_integer(input), 7);
    EXPECT_EQ(read_integer(input), 7);
    // The mark is not consumed, so each further read gives 0 again and the 8 behind it is never
    // reached.
    EXPECT_EQ(read_integer(input), 0);
    EXPECT_TRUE(at_end_of_file(input));
    EXPECT_EQ(read_integer(input), 0);
    EXPECT_TRUE(at_end_of_file(input));
}

TEST_F(TextFileTest, TokenLeavesTheLineEndUnread) {
    TextFile& input = reading("  -17\r\nnext");
    EXPECT_EQ(read_integer(input), -17);
    EXPECT_TRUE(at_end_of_line(input));
    EXPECT_FALSE(at_end_of_file(input));
    // Without this skip read_string would stop at once at the CR that the token left and return an
    // empty string.
    skip_line(input);
    EXPECT_EQ(text_of(read_string(input)), "next");
}

TEST_F(TextFileTest, EmptyFileIsAtBothEnds) {
    TextFile& input = reading("");
    EXPECT_TRUE(at_end_of_file(input));
    EXPECT_TRUE(at_end_of_line(input));
    EXPECT_EQ(read_integer(input), 0);
    EXPECT_EQ(text_of(read_string(input)), "");
    EXPECT_EQ(read_char(input), 26);
    // At the physical end read_char gives 26 however often it is called, the same value as a real
    // end-of-text byte.
    EXPECT_EQ(read_char(input), 26);
    skip_line(input);
    EXPECT_TRUE(at_end_of_file(input));
}

TEST_F(TextFileTest, LastLineEndMustBeSkippedToReachTheEnd) {
    TextFile& input = reading("12\r\n");
    EXPECT_EQ(read_integer(input), 12);
    // The CR LF after the 12 is still unread, so a loop that runs until at_end_of_file has to skip
    // the line as well.
    EXPECT_FALSE(at_end_of_file(input));
    skip_line(input);
    EXPECT_TRUE(at_end_of_file(input));
}

TEST_F(TextFileTest, OnlyCarriageReturnEndsALine) {
    // An LF counts as part of the line end just when it directly follows the CR. Hence "ab\ncd" is
    // one line, "\r\r\n" gives an extra empty line, and in "gh\n\r" the LF belongs to the text
    // while the CR alone ends the line.
    TextFile& input = reading("ab\ncd\r\nef\r\r\ngh\n\rij");
    EXPECT_EQ(text_of(read_string(input)), "ab\ncd");
    skip_line(input);
    EXPECT_EQ(text_of(read_string(input)), "ef");
    skip_line(input);  // CR alone
    EXPECT_TRUE(at_end_of_line(input));
    skip_line(input);  // CR LF
    EXPECT_EQ(text_of(read_string(input)), "gh\n");
    skip_line(input);
    EXPECT_EQ(text_of(read_string(input)), "ij");
}

TEST_F(TextFileTest, EndOfTextIsNeverConsumedByLineOperations) {
    TextFile& input = reading("abc\x1a" "def\r\n");
    skip_line(input);
    EXPECT_TRUE(at_end_of_file(input));
    EXPECT_TRUE(at_end_of_line(input));
    EXPECT_EQ(text_of(read_string(input)), "");
    skip_line(input);
    EXPECT_TRUE(at_end_of_file(input));
    // read_char returns it like any byte and moves past it.
    EXPECT_EQ(read_char(input), 26);
    EXPECT_EQ(read_char(input), 'd');
}

TEST_F(TextFileTest, ReadCharReturnsLineEndBytes) {
    TextFile& input = reading("a\r\n");
    EXPECT_EQ(read_char(input), 'a');
    EXPECT_EQ(read_char(input), 13);
    EXPECT_EQ(read_char(input), 10);
    EXPECT_EQ(read_char(input), 26);
    EXPECT_TRUE(at_end_of_file(input));
}

TEST_F(TextFileTest, ReadStringStopsAtTheCapacity) {
    TextFile& input = reading(std::string(300, 'x') + "\r\nnext");
    // The 300 bytes come out in pieces of 255, 30 and 15; a full string leaves the rest of the
    // line for the next read.
    EXPECT_EQ(read_string(input).length, 255);
    EXPECT_EQ(read_string(input, 30).length, 30);
    EXPECT_EQ(read_string(input).length, 15);
    skip_line(input);
    EXPECT_EQ(text_of(read_string(input, 2)), "ne");
}

TEST_F(TextFileTest, LinesLongerThanTheReadBufferAreSkippedWhole) {
    // The second line's CR is the last byte of the first buffer load and its
    // LF the first byte of the next.
    std::string first(2 * read_block_size + 17, 'a');
    // With B for read_block_size, first has 2B + 17 bytes and second B - 20. Up to and including
    // the second CR that makes (2B + 17) + 2 + (B - 20) + 1 = 3B, so a block ends exactly between
    // CR and LF.
    std::string second(read_block_size - first.size() % read_block_size - 3, 'b');
    TextFile& input = reading(first + "\r\n" + second + "\r\n" + "5\r\n");
    ASSERT_EQ((first.size() + 2 + second.size() + 1) % read_block_size, 0u);
    skip_line(input);
    EXPECT_EQ(read_char(input), 'b');
    skip_line(input);
    // If skip_line did not look for the LF across the block boundary, this would read 10 instead
    // of '5'.
    EXPECT_EQ(read_char(input), '5');
}

TEST(TextFileConversion, ParseIntegerGivesTheFailingPosition) {
    // Input that ends too early fails one past its length: "" at 1, "$" at 2. 2147483648 also
    // fails one past its ten digits, which are accepted after a minus, whereas 3000000000 fails at
    // the tenth digit itself. Blanks may lead but not trail, and a tab is refused here although
    // read_integer passes over it.
    const struct {
        std::string text;
        int32_t value;
        uint16_t error_at;
    } cases[] = {
        {" 12", 12, 0},  {"12 ", 0, 3},     {"", 0, 1},           {"+", 0, 2},      {"   ", 0, 4},
        {"  x", 0, 3},   {"2147483648", 0, 11}, {"-2147483648", INT32_MIN, 0}, {"$", 0, 2},
        {"12a4", 0, 3},  {"007", 7, 0},    {"+5", 5, 0},         {"$1g", 0, 3},    {"3000000000", 0, 10},
        {"\t1", 0, 1},   {"-$80000000", INT32_MIN, 0}, {"  -", 0, 4},
    };
    for (const auto& c : cases) {
        Conversion conversion = parse_integer(make(c.text));
        EXPECT_EQ(conversion.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(conversion.error_at, c.error_at) << '"' << c.text << '"';
    }
}

TEST_F(TextFileTest, WritesRightAlignAndEndLinesWithCrLf) {
    TextFile output{};
    create_for_writing(output, path("out").c_str());
    // The width is a minimum: 5 in width 3 gets two blanks, "ab" in width 1 is not cut, and an
    // empty text in width 2 is two blanks. Zero and negative widths add nothing.
    write_integer(output, 5, 3);
    write_integer(output, -42, 0);
    write_integer(output, INT32_MIN, -4);
    write_char(output, '.', 2);
    write_text(output, make("ab"), 1);
    write_text(output, make(""), 2);
    end_line(output);
    write_integer(output, 0);
    close_file(output);
    EXPECT_EQ(contents("out"), "  5-42-2147483648 .ab  \r\n0");
}

TEST_F(TextFileTest, OutputIsHandedOverIn128ByteBlocks) {
    TextFile output{};
    create_for_writing(output, path("out").c_str());
    for (int i = 0; i < 127; ++i) write_char(output, 'x');
    EXPECT_EQ(contents("out").size(), 0u);
    // The 128th byte fills the block and sends it out at once. The CR LF that follows waits in the
    // buffer until close_file, which brings the size to 130.
    write_char(output, 'x');
    EXPECT_EQ(contents("out").size(), 128u);
    end_line(output);
    EXPECT_EQ(contents("out").size(), 128u);
    close_file(output);
    EXPECT_EQ(contents("out").size(), 130u);
}

TEST_F(TextFileTest, CreateTruncatesAnExistingFile) {
    std::ofstream(path("out")) << "old contents";
    TextFile output{};
    create_for_writing(output, path("out").c_str());
    close_file(output);
    EXPECT_EQ(contents("out"), "");
}

TEST_F(TextFileTest, TryOpenReportsTheErrorAndLeavesTheFileClosed) {
    TextFile input{};
    EXPECT_EQ(try_open_for_reading(input, path("missing").c_str()), 2);
    EXPECT_EQ(input.mode, FileMode::closed);
    EXPECT_EQ(try_open_for_reading(input, folder.c_str()), 5);
    EXPECT_EQ(try_open_for_reading(input, path("missing/x").c_str()), 2);
    std::ofstream(path("plain")) << "x";
    // A plain file standing where the path needs a folder gives 3, while a missing folder gives 2
    // like a missing file.
    EXPECT_EQ(try_open_for_reading(input, path("plain/x").c_str()), 3);
    EXPECT_EQ(try_open_for_reading(input, path("plain").c_str()), 0);
    EXPECT_EQ(read_char(input), 'x');
}

TEST_F(TextFileTest, FailuresStopWithTheirNumbers) {
    TextFile closed{};
    EXPECT_EXIT(open_for_reading(closed, path("missing").c_str()), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(open_for_reading(closed, folder.c_str()), testing::ExitedWithCode(5), "");
    EXPECT_EXIT(create_for_writing(closed, path("missing/out").c_str()), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(create_for_writing(closed, folder.c_str()), testing::ExitedWithCode(5), "");
    EXPECT_EXIT(close_file(closed), testing::ExitedWithCode(103), "");
    EXPECT_EXIT(read_char(closed), testing::ExitedWithCode(104), "");
    EXPECT_EXIT(at_end_of_file(closed), testing::ExitedWithCode(104), "");
    EXPECT_EXIT(write_char(closed, 'x'), testing::ExitedWithCode(105), "");
    // An open file is checked for its direction too: writing to one opened for reading gives 105,
    // and reading from one opened for writing gives 104.
    TextFile& input = reading("abc");
    EXPECT_EXIT(write_char(input, 'x'), testing::ExitedWithCode(105), "");
    TextFile output{};
    create_for_writing(output, path("out").c_str());
    EXPECT_EXIT(read_integer(output), testing::ExitedWithCode(104), "");
    EXPECT_EXIT(skip_line(output), testing::ExitedWithCode(104), "");
    close_file(output);
}

// A program that ends normally with a file still open for writing: the end
// hands the bytes buffered so far to the system.
TEST_F(TextFileTest, ANormalEndHandsOverTheBufferedBytes) {
    TextFile output{};
    create_for_writing(output, path("out").c_str());
    write_text(output, make("part of a line"));
    EXPECT_EQ(contents("out"), "");
    EXPECT_EXIT(terminate(0), testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents("out"), "part of a line");
    // The parent's copy still holds the 14 bytes that the child wrote; without this reset
    // close_file would write them a second time.
    output.position = 0;  // handed over by the end above, in its own process
    close_file(output);
}

TEST_F(TextFileTest, FullDiskStopsWith101) {
    TextFile output{};
    // Opening /dev/full succeeds and writing to it fails, so the error shows when a block is
    // handed over: at the 128th byte in the first case, and at close_file in the second, where one
    // byte is buffered.
    create_for_writing(output, "/dev/full");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 128; ++i) write_char(output, 'x');
        },
        testing::ExitedWithCode(101), "");
    EXPECT_EXIT(
        {
            write_char(output, 'x');
            close_file(output);
        },
        testing::ExitedWithCode(101), "");
}

TEST_F(TextFileTest, RunTimeErrorStopKeepsWhatWasWritten) {
    TextFile output{};
    create_for_writing(output, path("out").c_str());
    // The stop comes from a different file, yet the line buffered in output still reaches the
    // disk.
    EXPECT_EXIT(
        {
            write_text(output, make("kept"));
            end_line(output);
            TextFile closed{};
            close_file(closed);
        },
        testing::ExitedWithCode(103), "");
    EXPECT_EQ(contents("out"), "kept\r\n");
}

// Any end but a normal one leaves only the whole lines, those ending in
// CR LF, whether their bytes were still buffered or already handed over.
TEST_F(TextFileTest, AStopCutsTheFileBackToItsLastWholeLine) {
    struct Case {
        const char* what;
        std::string written;
        std::string kept;
    };
    // After 127 bytes the CR is the 128th and leaves with the first block, while its LF starts the
    // next one. In the case with 300 y's, 306 bytes are written, so two blocks are already on disk
    // and the file has to be cut back to 6 bytes.
    const std::string block_of_x(127, 'x');
    const Case cases[] = {
        {"whole lines only", "1.4\r\n2.0\r\n", "1.4\r\n2.0\r\n"},
        {"a buffered half line", "1.4\r\n2.", "1.4\r\n"},
        {"a half line handed over", "1\r\n2\r\n" + std::string(300, 'y'), "1\r\n2\r\n"},
        {"CR LF split between blocks", block_of_x + "\r\nab", block_of_x + "\r\n"},
        {"a lone CR or LF ends nothing", "a\rb\nc\n\rd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextFile output{};
        create_for_writing(output, path("out").c_str());
        EXPECT_EXIT(
            {
                for (char byte : c.written) write_char(output, static_cast<uint8_t>(byte));
                run_time_error(162);
            },
            testing::ExitedWithCode(162), "");
        EXPECT_EQ(contents("out"), c.kept);
        // The bytes were written in the child, so the parent's buffer is empty and closing adds
        // nothing to the file.
        close_file(output);
    }
}

}  // namespace
