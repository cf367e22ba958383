// A room's results in the three forms they are written in: the table for
// the terminal, CSV and JSON.
#pragma once

#include <ostream>

#include "judge_results.h"

// The table: a header line, then one line per contestant; numbers right-
// aligned, "-" for an empty cell, notes joined with "; ". With programs run,
// the CPU seconds and peak MiB after the total, and a warning line first
// when they ran without the sandbox.
void write_table(std::ostream& out, const RoomResults& results);

// RFC 4180: a header line, CR LF line ends, fields quoted when they hold a
// comma, a quote, CR or LF. The contestant's name is written exactly. With
// programs run: program, verdict, cpu s, wall s, memory MiB, sandbox,
// compile log and the start of the program's standard error after the notes.
void write_csv(std::ostream& out, const RoomResults& results);

// An array of {"contestant", "tests", "total", "notes", "console_text"},
// with programs run also "run" (its ProgramRunRecord) and "sandbox"; a name that
// is not valid UTF-8 has its bad bytes replaced by U+FFFD.
void write_json(std::ostream& out, const RoomResults& results);
