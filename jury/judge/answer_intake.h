// Taking a contestant's answer file for judging. Only a regular file is
// taken, and only read: a symlink, a folder, a FIFO, a device or a socket in
// its place is never opened for reading (so nothing waits on a FIFO), and a
// file over the size limit is not copied. What is taken is copied, in
// blocks of a bounded size whatever the answer's size, into the file the
// checker will judge, after the line-end choice of the jury.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands.h"

struct AnswerIntake {
    bool taken = false;
    bool had_lone_line_feed = false;  // taken: the file as submitted holds an LF without a CR before it
    std::string refusal;           // not taken for what the file is: why, in Ukrainian, for the results' notes
    // Not taken for jury's own trouble (the copy cannot be written, the
    // machine is out of descriptors or memory, an I/O error): why, in
    // Ukrainian; the run cannot judge fairly and stops.
    std::string failure;
};

// The answer copied to copy (a new file, in a scratch folder). A sparse
// answer is read as the bytes it holds, its holes as zeros, and its length
// is what the size limit counts; the copy keeps its holes.
AnswerIntake take_answer(const std::filesystem::path& contestant_folder, std::string_view file_name,
                         std::uintmax_t max_size, LineEnds line_ends, const std::filesystem::path& copy);

// The bytes that the copy of block holds with each lone LF turned into
// CR LF; previous is the last byte of the block before ('\0' for none).
void append_with_crlf_line_ends(std::string_view block, char previous, std::string& converted);

// True when bytes hold an LF that does not follow a CR: a line end of a
// Linux editor, which the judging programs read as an ordinary character.
// previous is the byte before them ('\0' for none).
bool has_lone_line_feed(std::string_view bytes, char previous = '\0');

// Each lone LF turned into CR LF; CR LF and everything else kept.
std::string with_crlf_line_ends(std::string_view bytes);
