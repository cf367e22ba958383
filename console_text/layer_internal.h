// What the two halves of the layer, files and console, share with each
// other but not with the programs.
#pragma once

#include <csignal>
#include <cstdint>

// Set while a write operation changes an output buffer or hands it to the
// system, so that a signal that ends root_solver at once (Ctrl-C, SIGTERM,
// SIGHUP, SIGQUIT) never flushes a buffer halfway through an update; the
// signal is then kept in deferred_end_signal and taken when the operation
// is done.
extern volatile sig_atomic_t output_busy;
extern volatile sig_atomic_t deferred_end_signal;

// Ends the program for the signal that arrived during a write operation.
[[noreturn]] void end_after_deferred_signal();

// Async-signal-safe: from now on a write to a file open for writing that
// would wait for room (a FIFO or a pipe whose reader does not read) returns
// at once, whole or not at all, instead. For the ends by a signal, which
// must come within a moment: a write waiting then would hold the end up for
// ever, and the bytes it could not hand over are dropped.
void stop_waiting_on_output_files();

// Around every call that may wait on the system for as long as it takes
// and that a break must cut short: opening a file (a FIFO waits for its
// other end), refilling a read window, reading a key. In a checker, a
// Ctrl-C recorded and not yet taken ends the program in
// begin_wait_on_system, with the caret-C line; one that comes between the
// two calls ends it in the SIGINT handler, so it cannot land just before
// the wait and be lost in it. Neither touches errno.
void begin_wait_on_system();
void end_wait_on_system();

// Without a terminal, the console text of the line being written is held
// until its line end; this writes what is held now. Every end of the
// program does so by itself.
void hand_over_held_console_text();

// The layer's number for a failed system call's errno.
uint8_t error_number_of(int system_error);
