// Results as a spreadsheet (XLSX). A contest's workbook: a standings sheet,
// then one sheet per task with the points of each test. A room's workbook
// (jury judge): that task's sheet alone, the contestants in the order given.
// Both sheets of a task are written by the same code; numbers are numbers.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "judge_results.h"
#include "standings.h"
#include "tasks.h"

// Each writes the workbook to file; false, with the reason in Ukrainian in
// failure, when it could not be written.
bool write_standings_xlsx(const std::filesystem::path& file, const ContestResults& results, std::string& failure);
bool write_room_xlsx(const std::filesystem::path& file, Task task, const RoomResults& results, std::string& failure);

// The bytes of the workbook that write makes: libxlsxwriter writes only to
// a file, so it is made in a scratch folder and read back, and the output
// file is then put in place as every other output is. None, with why in
// Ukrainian naming destination, when it could not be made.
using WorkbookWrite = std::function<bool(const std::filesystem::path& file, std::string& failure)>;
std::optional<std::string> workbook_bytes(const WorkbookWrite& write, const std::filesystem::path& destination,
                                          std::string& bytes);
