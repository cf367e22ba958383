// The pieces of jury judge that decide what a jury sees: how names are shown
// on the terminal, how wide a text is, how answers' line ends are turned and
// how the reference's test count is read, how big an answer may be.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "answer_intake.h"
#include "judge_results.h"
#include "program_run.h"
#include "room_folders.h"
#include "room_text.h"
#include "saved_form.h"
#include "saved_names.h"
#include "visible_text.h"

namespace {

namespace fs = std::filesystem;

// Feeds hand-made texts, files and folders to the judge's helpers and compares what comes back
// with expectations written out literally, so rewording a note or shifting a table column fails
// here. The saved-form tests go through scanned() and repaired(), which cut the bytes into blocks
// of a chosen size, because a result must not depend on where a read ends. The tests that need
// real files work in a folder from make_scratch_folder(), and some of them build on the files
// written by their earlier steps, so the order of those steps matters. The intake test reads each
// copy back through taken_copy(), which clears it away before the next intake uses the same path.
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
    // The raw text is added to the failure message, since the shown form alone would not tell
    // which input went wrong.
    for (const auto& [text, shown] : cases) EXPECT_EQ(visible_text(text), shown) << text;
    // With a limit of 4, four of the ten digits stay and the ellipsis is added after them, so the
    // result is longer than the limit.
    EXPECT_EQ(visible_text("0123456789", 4), "0123…");
}

TEST(DisplayWidth, CountsColumnsNotBytes) {
    // An e with a combining accent is three bytes but one column, two Chinese characters are six
    // bytes and four columns, and a byte that is not valid UTF-8 still takes one column.
    const std::pair<std::string, int> cases[] = {
        {"", 0}, {"abc", 3}, {"сума", 4}, {"e\xcc\x81", 1}, {"\xe4\xb8\xad\xe6\x96\x87", 4}, {"\xff", 1},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(display_width(text), width) << text;
}

// The scan and the repair take their blocks as a copy in blocks gives them:
// every split of the bytes must give what the whole does.
SavedForm scanned(std::string_view bytes, size_t block) {
    SavedFormScan scan;
    // The block must not be 0, or the loop would never advance. substr shortens the last block by
    // itself, and an empty text gives result() without a single add().
    for (size_t at = 0; at < bytes.size(); at += block) scan.add(bytes.substr(at, block));
    return scan.result();
}

// Two passes over the same bytes: the plan needs the form of the whole text, since one letter at
// the very end can rule out a conversion, and only then can the repair run block by block. add()
// appends to text, so the pieces join into the whole result.
std::string repaired(std::string_view bytes, RepairChoice choice, size_t block) {
    const SavedForm form = scanned(bytes, block);
    TextRepair repair(form, plan_repair(form, choice));
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += block) repair.add(bytes.substr(at, block), text);
    return text;
}

std::string utf16le(std::string_view text, bool mark) {
    std::string bytes = mark ? "\xff\xfe" : "";
    // The braces make a string of two characters, c and a zero byte; parentheses would mean c
    // copies of a zero byte. Adding a zero high byte is right for ASCII only, which is why the
    // tests append the Cyrillic letter as raw bytes.
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

TEST(SavedForm, NamesEachFormAndRepairsOnlyWhatIsExact) {
    // The fields stand in the order BOM, UTF-16, CR LF; the shorter choices below rely on it.
    const RepairChoice all{true, true, true};
    const std::string notepad = utf16le("1.414\r\n1.732\r\n", true);
    // Plain bytes count as converting exactly too, even with nothing to change. Where converts is
    // false, repaired is not looked at and the input itself is expected back.
    struct Case {
        const char* name;
        std::string bytes;
        TextForm form;
        bool lone_line_feed;
        bool converts;
        std::string repaired;  // with bom, utf16 and crlf asked for
    } cases[] = {
        {"plain CR LF", "1.414\r\n", TextForm::bytes, false, true, "1.414\r\n"},
        {"LF only", "a\nb\n", TextForm::bytes, true, true, "a\r\nb\r\n"},
        {"CR LF then LF", "a\r\n\nb", TextForm::bytes, true, true, "a\r\n\r\nb"},
        {"lone CR stays", "a\rb", TextForm::bytes, false, true, "a\rb"},
        {"empty", "", TextForm::bytes, false, true, ""},
        {"UTF-8 BOM", "\xef\xbb\xbf" "10\r\n", TextForm::utf8_bom, false, true, "10\r\n"},
        {"UTF-8 BOM and LF", "\xef\xbb\xbf" "10\n", TextForm::utf8_bom, true, true, "10\r\n"},
        {"Notepad's Unicode", notepad, TextForm::utf16_le, false, true, "1.414\r\n1.732\r\n"},
        {"UTF-16 LE without a mark, LF", utf16le("ab\n", false), TextForm::utf16_le, true, true, "ab\r\n"},
        {"UTF-16 BE with its mark", std::string("\xfe\xff\0a\0\r\0\n", 8), TextForm::utf16_be, false, true, "a\r\n"},
        {"UTF-16 with a Cyrillic letter", utf16le("ab", true) + "\x56\x04", TextForm::utf16_le, false, false, ""},
        {"UTF-16 of an odd length", utf16le("ab", true) + "c", TextForm::utf16_le, false, false, ""},
        {"odd length, every other byte 0", std::string("a\0b", 3), TextForm::bytes, false, true, std::string("a\0b", 3)},
        {"all zeros", std::string(4, '\0'), TextForm::bytes, false, true, std::string(4, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Blocks of 1 and 3 bytes cut through byte order marks, CR LF pairs and two-byte UTF-16
        // units, while 4096 holds each of these texts whole.
        for (size_t block : {1, 2, 3, 7, 4096}) {
            const SavedForm form = scanned(c.bytes, block);
            EXPECT_EQ(form.form, c.form) << block;
            EXPECT_EQ(form.lone_line_feed, c.lone_line_feed) << block;
            EXPECT_EQ(form.converts_exactly(), c.converts) << block;
            // What cannot be converted exactly is judged as it is.
            EXPECT_EQ(repaired(c.bytes, all, block), c.converts ? c.repaired : c.bytes) << block;
            // With no repair asked for, every byte comes back, marks and zero bytes included.
            EXPECT_EQ(repaired(c.bytes, {}, block), c.bytes) << block;
        }
    }
    // The eight bytes are the mark, a, b and the letter 56 04, which is U+0456 in little-endian
    // order. A block of 5 ends in the middle of b. Places count characters from 1 and leave out
    // the mark, so the letter stands at 3, not at its byte offset 6.
    const SavedForm cyrillic = scanned(utf16le("ab", true) + "\x56\x04", 5);
    EXPECT_EQ(cyrillic.first_non_ascii, U'\u0456');
    EXPECT_EQ(cyrillic.first_non_ascii_at, 3u);
    // Line ends are not made CR LF inside UTF-16 text: that would break it.
    const std::string lf_utf16 = utf16le("a\n", true);
    // A single CR byte put before the LF would shift every later byte by one and break the
    // two-byte units, so asking for CR LF alone changes nothing.
    EXPECT_EQ(repaired(lf_utf16, {false, false, true}, 3), lf_utf16);
    // UTF-16 repair alone leaves the lone LF as it was; each repair is asked for separately.
    EXPECT_EQ(repaired(lf_utf16, {false, true, false}, 3), "a\n");
}

TEST(SavedForm, NotesNameTheFormAndNeverCallUtf16LineEndsLf) {
    // Each note ends in a line feed here, so comparing the whole string also checks how many notes
    // there are and in what order.
    const auto notes_of = [](const std::string& bytes, RepairChoice choice) {
        const SavedForm form = scanned(bytes, 4096);
        std::string text;
        for (const std::string& note : saved_form_notes("SQROOT.SOL", form, choice, plan_repair(form, choice))) text += note + "\n";
        return text;
    };
    const std::string notepad = utf16le("1.414\r\n", true);
    EXPECT_EQ(notes_of(notepad, {}), "SQROOT.SOL збережено в UTF-16 (LE, з BOM), а програма перевірки читає байти й "
                                     "бачить 0 біля кожного символу (див. --repair utf16)\n");
    EXPECT_NE(notes_of(notepad, {false, true, false}).find("перевірено копію"), std::string::npos);
    // The characters 1, the point and 4 come first, so the Cyrillic letter is the fourth; the mark
    // is again not counted.
    EXPECT_NE(notes_of(utf16le("1.4", true) + "\x56\x04", {false, true, false}).find("символ U+0456 на місці 4 не є ASCII"),
              std::string::npos);
    // The file name takes ten bytes and a space follows, so offset 11 means the wording comes
    // right after the name.
    EXPECT_EQ(notes_of("\xef\xbb\xbf" "1\r\n", {}).find("починається з BOM"), 11u);
    EXPECT_EQ(notes_of("\xef\xbb\xbf" "1\n", {true, false, true}),
              "SQROOT.SOL починався з BOM (байти EF BB BF): перевірено копію без нього\n"
              "рядки SQROOT.SOL закінчувалися самим LF: перевірено копію з кінцями CR LF\n");
    // Asking for repairs that the text does not need gives no note.
    EXPECT_EQ(notes_of("1\r\n", {true, true, true}), "");
}

TEST(AbcLetters, TheFirstCharacterBesidesSmallABCIsNamedWithItsPlace) {
    // Capital A, B and C draw no note, and a leading UTF-8 BOM is skipped. A text with a second
    // line, or a run of a hundred letters before the d, is left without a note as well. Places
    // count characters: the Cyrillic letter takes two bytes but is one character, at 3. It is
    // named with its code because it looks just like the Latin a.
    const std::pair<std::string, std::string> cases[] = {
        {"abcacb\r\n", ""},
        {"abcd\r\n", "«d» на місці 4"},
        {"ABCacbBCa\r\n", ""},
        {"abcD\r\n", "«D» на місці 4"},
        {"ab\xd0\xb0" "c", "«а» (U+0430) на місці 3"},
        {"\xef\xbb\xbf" "abc", ""},
        {"abc\nabd", ""},
        {std::string(100, 'a') + "d", ""},
        {"ab\x1b", "«\x1b» на місці 3"},
    };
    for (const auto& [bytes, says] : cases) {
        const std::string note = letters_note(bytes);
        // The empty case needs its own check, since searching for an empty string succeeds in
        // whatever note comes back.
        if (says.empty()) EXPECT_EQ(note, "") << bytes;
        else EXPECT_NE(note.find(says), std::string::npos) << note;
    }
}

TEST(LineEndBlanks, LinesEndingInBlanksOrTabsAreNamedAsTestsOrLines) {
    struct Case {
        std::string text;
        std::vector<uint64_t> lines;
    };
    const Case cases[] = {
        {"1.414\r\n2.0\r\n", {}},
        {"1.414 \r\n2.0\t\r\n3\r\n", {1, 2}},
        {"1\r\n\r\n \n4 \r5 ", {3, 4, 5}},
        {" \r\n", {1}},
        {"1\r\n2 \x1a" "3 \r\n", {2}},
    };
    for (const Case& each : cases) {
        // Fed whole, and a byte at a time (blocks may end anywhere, between CR and LF too).
        for (size_t block : {each.text.size(), size_t{1}}) {
            LineEndBlanks blanks(40);
            for (size_t at = 0; at < each.text.size(); at += block) blanks.add(std::string_view(each.text).substr(at, block));
            // The last line may have no line end, as "5 " above, and is settled only here.
            blanks.finish();
            EXPECT_EQ(blanks.lines(), each.lines) << each.text << " in blocks of " << block;
        }
    }
    // The number given is the most lines that are kept: of the fifty below, forty remain.
    LineEndBlanks blanks(40);
    std::string many;
    for (int line = 0; line < 50; ++line) many += "7 \r\n";
    blanks.add(many);
    blanks.finish();
    EXPECT_EQ(blanks.lines().size(), 40u);
    EXPECT_EQ(line_end_blanks_note("SQROOT.SOL", blanks, true, 1),
              "у кінці рядка тесту 1 SQROOT.SOL є пропуск чи табуляція (оцінку не змінено)");
    EXPECT_EQ(line_end_blanks_note("DETAILS.SOL", blanks, false, 8),
              "у кінці рядків 1, 2, 3, 4, 5 та ще 3 DETAILS.SOL є пропуски чи табуляції (оцінку не змінено)");
    EXPECT_EQ(line_end_blanks_note("SQROOT.SOL", LineEndBlanks(40), true, 5), "");
}

TEST(SavedNames, TheExactNameThenOneInAnotherCaseAndNeverALongerOne) {
    const std::string folder = make_scratch_folder();
    SavedName found = find_saved_name(folder, "SQROOT.SOL");
    EXPECT_EQ(found.found, SavedName::Found::none);
    EXPECT_EQ(missing_file_note(found, "SQROOT.SOL", kept_name), "немає файлу SQROOT.SOL");

    write_file(folder, "SQROOT.SOL.txt", "1\r\n");
    write_file(folder, "sqroot.sol (1)", "1\r\n");
    found = find_saved_name(folder, "SQROOT.SOL");
    EXPECT_EQ(found.found, SavedName::Found::none);
    EXPECT_EQ(missing_file_note(found, "SQROOT.SOL", kept_name),
              "немає файлу SQROOT.SOL; файли «SQROOT.SOL.txt», «sqroot.sol (1)» мають довші назви, їх не взято");
    // A number put before the extension also makes a longer name, while another extension does
    // not. The names come in byte order, so a blank sorts before a point and capitals before small
    // letters.
    write_file(folder, "SQROOT (2).sol", "1\r\n");
    write_file(folder, "SQROOT.DAT", "1\r\n");
    EXPECT_EQ(names_not_taken(find_saved_name(folder, "SQROOT.SOL"), kept_name),
              "; файли «SQROOT (2).sol», «SQROOT.SOL.txt», «sqroot.sol (1)» мають довші назви, їх не взято");
    EXPECT_TRUE(longer_name_of("ABC (1).SOL", "ABC.SOL"));
    EXPECT_FALSE(longer_name_of("ABC (1).DAT", "ABC.SOL"));
    std::filesystem::remove(folder + "/SQROOT (2).sol");

    write_file(folder, "sqroot.sol", "1\r\n");
    found = find_saved_name(folder, "SQROOT.SOL");
    EXPECT_EQ(found.found, SavedName::Found::other_case);
    EXPECT_EQ(found.name, "sqroot.sol");

    // Two names that differ from the wanted one only in case are equally good, so neither is taken
    // and both are reported. This step needs a file system that tells case apart.
    write_file(folder, "Sqroot.Sol", "1\r\n");
    found = find_saved_name(folder, "SQROOT.SOL");
    EXPECT_EQ(found.found, SavedName::Found::none);
    EXPECT_EQ(found.other_cases, (std::vector<std::string>{"Sqroot.Sol", "sqroot.sol"}));
    EXPECT_NE(missing_file_note(found, "SQROOT.SOL", kept_name).find("жоден не взято"), std::string::npos);

    // The exact name wins even while both other spellings are still there.
    write_file(folder, "SQROOT.SOL", "1\r\n");
    found = find_saved_name(folder, "SQROOT.SOL");
    EXPECT_EQ(found.found, SavedName::Found::exact);
    EXPECT_EQ(found.name, "SQROOT.SOL");
}

TEST(RoomFolders, EqualNamesGetTheShortestEndingThatTellsThemApart) {
    const std::string work = make_scratch_folder();
    for (const char* folder : {"r1/ada", "r2/ada", "a/x/bob", "b/x/bob", "c/bob", "solo"}) {
        fs::create_directories(work + "/" + folder);
    }
    // The list holds a trailing slash, a second path to r1/ada through "..", and a folder that was
    // never created. The second path is dropped and reported, so eight paths give seven folders;
    // the absent one keeps its place and name.
    const RoomFolders room = room_folders({work + "/r1/ada", work + "/r2/ada/", work + "/a/x/bob", work + "/b/x/bob",
                                           work + "/c/bob", work + "/solo", work + "/r1/../r1/ada", work + "/none"});
    // The two folders ending in x/bob need three parts to differ, while c/bob is already unlike
    // them with two. A name that occurs once stays as its last part.
    EXPECT_EQ(room.names, (std::vector<std::string>{"r1/ada", "r2/ada", "a/x/bob", "b/x/bob", "c/bob", "solo", "none"}));
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(room.repeats.size(), 1u);
    EXPECT_NE(room.repeats[0].find("та сама тека"), std::string::npos);
    EXPECT_EQ(room.folders.size(), 7u);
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
    // The answer is 14 bytes long: a limit of 14 takes it, 13 does not.
    const std::pair<std::uintmax_t, bool> cases[] = {
        {answer.size(), true}, {answer.size() - 1, false}, {0, false}, {largest_max_size, true},
        // No limit plus one byte fits in a number, nor any buffer.
        {UINTMAX_MAX, true},
    };
    for (const auto& [max_size, taken] : cases) {
        SCOPED_TRACE(max_size);
        AnswerIntake intake = take_answer(folder, "SQROOT.SOL", max_size, RepairChoice{}, folder + "/copy");
        EXPECT_EQ(intake.taken, taken) << intake.refusal;
        // An answer that is too large is a refusal, not a failure; the two are reported apart.
        EXPECT_EQ(intake.failure, "");
        const std::string copy = taken_copy(folder);
        if (taken) {
            EXPECT_EQ(copy, answer);
        }
    }
    // A file that reads longer than its size says (a /proc file says 0) is
    // still held to the limit while it is read.
    for (std::uintmax_t max_size : {largest_max_size, UINTMAX_MAX}) {
        AnswerIntake intake = take_answer("/proc/self", "status", max_size, RepairChoice{}, folder + "/copy");
        ASSERT_TRUE(intake.taken) << intake.refusal;
        const std::string copy = taken_copy(folder);
        EXPECT_TRUE(copy.starts_with("Name:")) << copy;
    }
    // The stated size of 0 passes a limit of 3, so this refusal can only come from counting the
    // bytes as they are read.
    EXPECT_FALSE(take_answer("/proc/self", "status", 3, RepairChoice{}, folder + "/copy").taken);
}

// The copy is made block by block: a CR LF split between two blocks is still
// one line end, an LF at the start of a block after another byte is lone,
// and a sparse answer's copy is as long and as sparse as the answer.
// The CR LF repair written out plainly: a CR before each LF without one.
std::string with_crlf_line_ends(const std::string& bytes) {
    std::string turned;
    for (size_t k = 0; k < bytes.size(); ++k) {
        // Looks back at the input rather than at the output, and tests k first so that nothing
        // before the start is read. "a\n\n" becomes "a\r\n\r\n", and an existing CR LF stays as it
        // is.
        if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) turned += '\r';
        turned += bytes[k];
    }
    return turned;
}

TEST(AnswerIntake, LineEndsAcrossReadBlocksAndSparseAnswers) {
    const std::string folder = make_scratch_folder();
    // The answers below are laid out for reads of this size. With another read size they would
    // still have to pass, but would no longer meet the edges.
    constexpr size_t block = 64 * 1024;
    struct Case {
        std::string answer;
        bool lone;
    };
    // One byte short of a block: in the first answer the CR fills the block's last place and its
    // LF opens the next. In the second a further 7 fills the block, so the LF that opens the next
    // one is lone.
    const std::string filler(block - 1, '7');
    for (const Case& answer : {Case{filler + "\r\n" + filler + "\r\n", false}, Case{filler + "7\n1\r\n", true},
                               Case{std::string(3 * block, 'x') + "\n", true}}) {
        write_file(folder, "SQROOT.SOL", answer.answer);
        for (bool crlf : {false, true}) {
            AnswerIntake intake = take_answer(folder, "SQROOT.SOL", largest_max_size, RepairChoice{false, false, crlf},
                                              folder + "/copy");
            ASSERT_TRUE(intake.taken) << intake.refusal;
            // The form describes the answer as it was read, so it is the same with the repair and
            // without it.
            EXPECT_EQ(intake.form.lone_line_feed, answer.lone);
            EXPECT_EQ(taken_copy(folder), crlf ? with_crlf_line_ends(answer.answer) : answer.answer);
        }
    }
    const std::string sparse = folder + "/SPARSE.SOL";
    {
        // The inner scope closes the stream, so the six bytes are in the file before its size is
        // set.
        std::ofstream out(sparse, std::ios::binary);
        out << "1.414\n";
    }
    // Everything after the first line becomes a hole of 512 MiB in all, which reads as zeros but
    // takes no room on disk.
    std::filesystem::resize_file(sparse, 512u << 20);
    AnswerIntake intake = take_answer(folder, "SPARSE.SOL", largest_max_size, RepairChoice{false, false, true}, folder + "/copy");
    ASSERT_TRUE(intake.taken) << intake.refusal;
    struct stat copy_status;
    ASSERT_EQ(stat((folder + "/copy").c_str(), &copy_status), 0);
    // The one added CR makes the copy a byte longer than the answer and moves all that follows by
    // one.
    EXPECT_EQ(copy_status.st_size, (512 << 20) + 1);
    // st_blocks counts units of 512 bytes, so this is the room really taken: under 1 MiB for a
    // file of 512 MiB.
    EXPECT_LT(copy_status.st_blocks * 512, 1 << 20) << "the holes were written out";
    EXPECT_FALSE(take_answer(folder, "SPARSE.SOL", (512u << 20) - 1, RepairChoice{}, folder + "/copy2").taken);
}

TEST(Table, EmptyCellsShowAsDashesAndNotesAreJoined) {
    RoomResults results;
    results.test_columns = 2;
    // The rows are filled by position, so a field added or moved in the row type must be followed
    // here. An absent score is not a zero: the second row has no total either, and shows a dash
    // there too.
    results.rows.push_back({"a", {7, std::nullopt}, 7, {"one", "two"}, "", false, "", std::nullopt, std::nullopt});
    results.rows.push_back({"bb", {std::nullopt, std::nullopt}, std::nullopt, {}, "", false, "", std::nullopt, std::nullopt});
    std::ostringstream table;
    write_table(table, results);
    // Columns are padded by display width, two blanks apart, with numbers set to the right; the
    // Cyrillic headings would push the rows out of line if bytes were counted. A row without notes
    // ends right after its total, with no blanks behind it.
    EXPECT_EQ(table.str(),
              "учасник  1  2  сума  примітки\n"
              "a        7  -     7  one; two\n"
              "bb       -  -     -\n");
}

}  // namespace
