// What the two halves of the layer, files and console, share with each
// other but not with the programs.
#pragma once

#include <csignal>
#include <cstdint>

// Set while a write operation changes an output buffer or hands it to the
// system, so that an immediate break (root_solver's Ctrl-C) never flushes a
// buffer halfway through an update; the break then happens when the
// operation is done.
extern volatile sig_atomic_t output_busy;
extern volatile sig_atomic_t immediate_break_deferred;

// Ends the program after a break that arrived during a write operation.
[[noreturn]] void end_after_deferred_break();

// The layer's number for a failed system call's errno.
uint8_t error_number_of(int system_error);
