// The colour console of the checkers, and how every program ends.
//
// The console is the controlling terminal (/dev/tty): bytes in code page 1125
// are shown as UTF-8 with that code page's glyphs, colours as ANSI SGR
// sequences. Without a controlling terminal (a new session, a daemon, CI) the
// console text goes to standard error as plain UTF-8, `clear_screen` does
// nothing and `wait_key` returns at once.
//
// Ctrl-C (SIGINT) is Ctrl-Break: in the checkers it is only recorded, and the
// next console write, key wait, file open or refill of a read window ends
// the program with the caret-C line and exit code 255; a wait on a file
// (a FIFO, a slow read) is cut short by it. The terminal's modes and colours
// are restored on every way out.
#pragma once

#include <cstdint>

#include "text_file.h"

// Bits 0-3 foreground 0-15, bits 4-6 background 0-7, bit 7 blink.
extern uint8_t text_attribute;
extern TextFile console_output;

// Checkers: opens the console (the terminal, or standard error), puts the
// terminal in key-at-a-time mode without echo and installs the signal
// handlers. Call once at start-up, before any console output.
void open_console();

// root_solver: Ctrl-C ends the program at once with exit code 255, and
// SIGTERM, SIGHUP and SIGQUIT with their default action; its files keep the
// whole lines written to them, the line in progress is cut off. A write
// beyond the file size limit fails with error 101.
void install_immediate_break();

void set_text_color(uint8_t color);
void set_text_attribute(uint8_t attribute);
void clear_screen();
uint8_t wait_key();

// Shows console bytes; used by the writing operations on `console_output`.
void show_on_console(const uint8_t* bytes, uint32_t count);

[[noreturn]] void terminate(uint8_t exit_code);
[[noreturn]] void run_time_error(uint8_t error_number);
