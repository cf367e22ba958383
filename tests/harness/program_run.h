// Runs the package's console programs end to end for the tests: a scratch
// folder with fixture files, a run with no controlling terminal (a new
// session, so the console text goes to standard error) or a run under a
// pseudo-terminal that types the key the program waits for, and a reader of
// the coloured terminal stream.
//
// Test-only code: std::string etc. are fine here.
#pragma once
#include <string>
#include <vector>

// A fresh empty folder for the current GoogleTest test, under the build tree
// (<build>/scratch/<test binary>/<Suite>.<Test>, then <Suite>.<Test>_2, _3 ...
// for further calls within the same test; '/' of parameterised names becomes
// '_'); removed and recreated if present.
std::string make_scratch_folder();
void write_file(const std::string& folder, const std::string& name, const std::string& bytes);
std::string read_file(const std::string& folder, const std::string& name);   // ADD_FAILURE + "" if missing
bool file_exists(const std::string& folder, const std::string& name);

struct ProgramRun {
    int exit_code = -1;            // -1 when ended by a signal (or killed on time-out)
    int signal_number = 0;         // the signal that ended it, else 0
    std::string standard_output;   // everything written to fd 1
    std::string standard_error;    // everything written to fd 2
    std::string terminal;          // raw bytes written to the pseudo-terminal (escape sequences included); "" without one
    bool waited_for_key = false;   // under a terminal: still running when the keys were sent (its output quiet, or act_after_ms reached)
    bool terminal_modes_unchanged = true; // under a terminal: termios of the pty (c_iflag, c_oflag, c_cflag, c_lflag, c_cc[VMIN], c_cc[VTIME]) equal before and after the run
    int ms_from_keys_to_end = -1;  // under a terminal: from typing the keys (or Ctrl-C, or the signal) to the program's end; -1 when none were sent
};

// The time a run may take before it is killed (SIGKILL to its whole process
// group) and the test fails.
constexpr int default_run_time_limit_ms = 30000;

// Runs `program` (absolute path), no arguments, with the current directory
// `folder`, in a new session (setsid, so no controlling terminal), stdin from
// /dev/null; collects stdout and stderr. Kills it after 30 s (ADD_FAILURE).
// Signal dispositions and the signal mask are reset to the defaults in the
// program, whatever the test process inherited.
ProgramRun run_without_terminal(const std::string& program, const std::string& folder);
// The same with another time limit (for tests of slow or hanging programs).
ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                int time_limit_ms);
// The same with command-line arguments after the program's name.
ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                const std::vector<std::string>& arguments);
// Both: arguments and another time limit.
ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                const std::vector<std::string>& arguments, int time_limit_ms);

// A run without a terminal with more set than the overloads above take.
struct UnattendedRun {
    std::vector<std::string> arguments;  // after the program's name
    int time_limit_ms = default_run_time_limit_ms;
    // Changes to the environment, as TerminalScript's ("NAME=value", "NAME").
    std::vector<std::string> environment;
    // A file (made anew) that takes the program's standard output, or error,
    // instead of a pipe, "" for a pipe; the run's standard_output or
    // standard_error is then what the file holds at the end. For a tool that
    // knows the program's descriptors by the paths they lead to (strace -P).
    std::string standard_output_file;
    std::string standard_error_file;
};
ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                const UnattendedRun& settings);

struct TerminalScript {
    std::string keys = "x";       // bytes typed once the program's output has been quiet for quiet_ms (the key wait)
    bool send_interrupt = false;  // type Ctrl-C (byte 3, which the pty's line discipline turns into SIGINT) instead of keys
    int quiet_ms = 300;
    std::string keys_before_start; // bytes typed into the terminal right after start (type-ahead), "" for none
    // Additions:
    bool standard_input_from_null = false; // fd 0 from /dev/null instead of the pty (all three streams redirected)
    int time_limit_ms = default_run_time_limit_ms;
    int signal_to_send = 0;        // when not 0: send this signal to the program instead of typing at the key wait
    int act_after_ms = -1;         // when >= 0: type the keys (or Ctrl-C, or send the signal) this long after the start, whether or not the program has shown anything (a program blocked before its first output)
    std::vector<std::string> arguments; // command-line arguments after the program's name (none by default)
    // A second key wait: once the program, after the keys (or signal) above, has
    // shown something more and gone quiet again for quiet_ms, these bytes are
    // typed too ("" for none). For a job resumed after a suspension, say.
    std::string keys_at_next_wait;
    // Changes to the environment the program inherits: "NAME=value" sets a
    // variable, "NAME" alone removes it (TERM=dumb, an unset TERM).
    std::vector<std::string> environment;
};

// Runs `program` like run_without_terminal but as the session leader of a new
// pseudo-terminal (forkpty): the pty is its controlling terminal; fd 1 and
// fd 2 are redirected to pipes (so the console must reach the pty via
// /dev/tty); fd 0 stays the pty unless the script says otherwise. The pty
// starts in ordinary cooked mode (echo, icanon, isig, icrnl, opost|onlcr)
// with 80x25 window size. Reads the master continuously.
// Once the program has written something and its output has then been quiet
// for quiet_ms: if the program still runs it is waiting for a key: set
// waited_for_key, type the script's keys (or Ctrl-C, or send the signal).
// Waits for exit (30 s limit), drains the master, compares the termios.
ProgramRun run_under_terminal(const std::string& program, const std::string& folder,
                              const TerminalScript& script = {});

// The pty stream split into runs of text with the colour in force. The
// parser applies SGR semantics (0 reset, 30-37/90-97 foreground, 39 default
// fg, 40-47 background, 49 default bg, 5 blink, 25 blink off) to the
// parameters of each CSI ... m sequence, and drops other escape sequences
// (CSI 2J, CSI H etc.) from the text but records them in `controls`.
// Other SGR codes are ignored (38/48 with their colour arguments skipped);
// an escape sequence cut off by the end of the stream goes to `controls`.
struct ColouredRun {
    int foreground = 0;   // 0 = terminal default, else the SGR code 30-37 or 90-97
    int background = 0;   // 0 = terminal default, else 40-47
    bool blink = false;
    std::string text;     // UTF-8 text shown in that colour (adjacent runs with equal colour merged)
};
struct TerminalStream {
    std::vector<ColouredRun> runs;
    std::vector<std::string> controls;  // every non-SGR escape sequence, in order, raw (e.g. "\x1b[2J")
};
TerminalStream parse_terminal(const std::string& raw);

// The runs of the stream that show text, without the empty ones that colour
// changes leave between them.
std::vector<ColouredRun> visible_runs(const std::string& raw);

// All the text of a parsed stream, colours dropped (a helper for tests that
// look for a message wherever its colour changes).
std::string plain_text(const TerminalStream& stream);

// A checker's ordinary end under a terminal: it waited for the key, ended
// with exit code 0 after it, wrote nothing to its standard streams, and left
// the terminal's modes as they were.
void expect_clean_end_after_key_wait(const ProgramRun& run);

// The last bytes on the terminal put its own colours back (SGR 0).
void expect_colours_reset_at_exit(const ProgramRun& run);

// Ctrl-C typed a second after the start, for a program that by then waits
// on the system (a FIFO with no writer, an endless file) without having
// shown anything; a program that never ends is killed after 15 s.
TerminalScript interrupt_while_waiting();
// Its end: the caret-C line last on the terminal, exit code 255, nothing on
// the standard streams, the terminal's modes as found, and all within two
// seconds of the key.
void expect_ended_by_break(const ProgramRun& run);

// Binary under test: a path from a compile definition, e.g. ABC_CHECKER_PATH.
