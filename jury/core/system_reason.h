// The system's reasons for a failure, in the jury's words, and which of them
// are the machine's or jury's own trouble rather than anything about the
// file a contestant handed in.
#pragma once

#include <string>

// Why the system refused (an errno value), in Ukrainian: every message of
// jury that gives the system's reason takes it from here, in a sentence of
// its own.
std::string system_reason(int error);

// Too many open files (in jury or in the whole system), no memory, an I/O
// error, a resource that is for now unavailable: a failure of the machine
// that judges, never a property of the file it was reading.
bool is_machine_failure(int error);
