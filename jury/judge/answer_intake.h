// Taking a contestant's answer file for judging: the one way in for every
// answer, whether found in a contestant's folder or written by a contestant's
// program. The file is found by its name in any case (saved_names.h); only a
// regular file is taken, and only read: a symlink, a folder, a FIFO, a device
// or a socket in its place is never opened for reading (so nothing waits on a
// FIFO), and a file over the size limit is not copied. What is taken is
// copied, in blocks of a bounded size whatever the answer's size, into the
// file the checker will judge, after the repairs the jury asked for, with a
// note for each thing the jury should know: a name taken in another case, a
// BOM, UTF-16, LF line ends, and every conversion made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <vector>

#include "commands.h"
#include "saved_form.h"

// The most lines a checker reads of an answer: 20 tests of two lines.
constexpr uint64_t answer_lines_looked_at = 40;

struct AnswerIntake {
    bool taken = false;
    SavedForm form;                  // taken: how the file was saved
    RepairPlan repair;               // taken: what was done to the copy judged
    std::vector<std::string> notes;  // taken: in Ukrainian, for the results' notes
    std::string judged_start;        // taken: the first bytes of the copy, as judged (at most 128)
    LineEndBlanks line_end_blanks{answer_lines_looked_at};  // taken: in the copy, as judged
    std::string refusal;           // not taken for what the file is: why, in Ukrainian, for the results' notes
    // Not taken for jury's own trouble (the copy cannot be written, the
    // machine is out of descriptors or memory, an I/O error): why, in
    // Ukrainian; the run cannot judge fairly and stops.
    std::string failure;
};

// The answer copied to copy (a new file, in a scratch folder). A sparse
// answer is read as the bytes it holds, its holes as zeros, and its length
// is what the size limit counts; the copy keeps its holes. How it was saved
// is known only once it is read whole (UTF-16 without its mark is known by
// its 0 bytes), so a repair is a second pass, over the copy.
AnswerIntake take_answer(const std::filesystem::path& contestant_folder, std::string_view file_name,
                         std::uintmax_t max_size, RepairChoice repair, const std::filesystem::path& copy);

// The notes on how a file was saved and what its repair did, for a file of
// that name.
std::vector<std::string> saved_form_notes(std::string_view file_name, const SavedForm& form, RepairChoice choice,
                                          RepairPlan plan);

// The lines of an answer named file_name, among its first lines_read, that
// end in blanks or tabs, in Ukrainian; "" when there are none. Where each
// line is a test's answer (SQROOT.SOL), the note names tests.
std::string line_end_blanks_note(std::string_view file_name, const LineEndBlanks& blanks, bool lines_are_tests,
                                 uint64_t lines_read);

// ABC: the first character of the answer's line (as abc_checker reads it,
// up to its line end and at most 100 characters, after a BOM) that is not
// one of the letters a, b, c in either case; "" when there is none. The checker itself asks
// for no alphabet, so this is only a note. judged_start is enough.
std::string letters_note(std::string_view judged_bytes);
