// Finding the judging programs that the jury tool runs: first in the folder
// of the jury binary itself (an installed or built package keeps them
// together), then on PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

std::optional<std::filesystem::path> find_judging_program(std::string_view name);
