// The contestants' folders of a room as given on the command line: each
// folder judged once (the same folder given again, under any path, is known
// by its device and inode), and each row named by the folder's name or, where
// two folders share a name ("r1/ada", "r2/ada"), by the shortest ending of its
// path that tells it from the others.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RoomFolders {
    std::vector<std::filesystem::path> folders;  // in the order given, each folder once
    std::vector<std::string> names;              // the row name of each, byte for byte
    std::vector<std::string> repeats;            // one line per folder given again, in Ukrainian, printable
};

RoomFolders room_folders(const std::vector<std::filesystem::path>& given);
