// The standings as a spreadsheet (XLSX): a standings sheet, then one sheet
// per task with the points of each test. Numbers are written as numbers.
#pragma once

#include <filesystem>
#include <string>

#include "standings.h"

// Writes the workbook to file; false, with the reason in Ukrainian in
// failure, when it could not be written.
bool write_standings_xlsx(const std::filesystem::path& file, const ContestResults& results, std::string& failure);
