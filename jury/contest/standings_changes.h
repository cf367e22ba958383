// What moved in the standings since they were written earlier: the earlier
// standings read back from jury contest's own JSON, and the contestants
// whose place or sum is not what it was, the old and the new side by side.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "standings.h"

struct EarlierStanding {
    std::string contestant;
    std::string place;  // as the table writes it; "" for none
    std::string sum;    // "40", or "40 + ?" when a total was unknown
};

// The standings of a file jury contest --json wrote; none, with failure
// said, when it cannot be read or is not such a file.
std::optional<std::vector<EarlierStanding>> read_earlier_standings(const std::filesystem::path& file,
                                                                  std::string& failure);

// A heading naming the file (shown_file), then one line per contestant whose
// place or sum changed, or who is in one standings only; or one line saying
// nothing changed.
void write_changes(std::ostream& out, const std::vector<EarlierStanding>& earlier, const ContestResults& results,
                   const std::string& shown_file);
