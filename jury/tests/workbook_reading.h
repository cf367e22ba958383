// A workbook read back as a spreadsheet program reads it: read_xlsx.py
// under Debian's Python with its python3-openpyxl (the pyenv python3 on PATH
// lacks it). Each cell comes as ["n", number], ["s", text] or null.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Whether /usr/bin/python3 can import openpyxl; tests skip without it.
bool openpyxl_present();

// The sheets in order, each {"name": ..., "rows": [[cell, ...], ...]}; a
// failure to read is a test failure, with an empty array returned.
nlohmann::json read_workbook(const std::string& file);

inline nlohmann::json cell_number(double value) { return {"n", value}; }
inline nlohmann::json cell_text(const std::string& value) { return {"s", value}; }
