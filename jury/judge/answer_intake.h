// Taking a contestant's answer file for judging. Only a regular file is
// taken, and only read: a symlink, a folder, a FIFO, a device or a socket in
// its place is never opened for reading (so nothing waits on a FIFO), and a
// file over the size limit is not copied. What is taken is the bytes that the
// checker will judge, after the line-end choice of the jury.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands.h"

struct AnswerIntake {
    bool taken = false;
    std::string bytes;             // taken: the answer as it will be judged
    bool had_lone_line_feed = false;  // taken: the file as submitted holds an LF without a CR before it
    std::string refusal;           // not taken: why, in Ukrainian, for the results' notes
};

AnswerIntake take_answer(const std::filesystem::path& contestant_folder, std::string_view file_name,
                         std::uintmax_t max_size, LineEnds line_ends);

// True when bytes hold an LF that does not follow a CR: a line end of a
// Linux editor, which the judging programs read as an ordinary character.
bool has_lone_line_feed(std::string_view bytes);

// Each lone LF turned into CR LF; CR LF and everything else kept.
std::string with_crlf_line_ends(std::string_view bytes);
