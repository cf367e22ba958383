// The console of the checkers on a Linux terminal, and the ends of a program.
//
// The terminal is reached as /dev/tty, so console text never mixes with
// standard output. From `open_console` to the end its modes are changed once
// (no echo, a key at a time, no output post-processing) and they are
// restored on every way out: a normal end, a run-time error stop, Ctrl-C,
// SIGTERM, SIGHUP, SIGQUIT and a suspension with Ctrl-Z. Console bytes are
// code page 1125; each is written as the UTF-8 of its glyph, except CR and
// an LF right after a CR, the programs' own line ends, so no byte of a
// contestant's file can reach the terminal as a control character. Colours
// are SGR sequences, sent only when the attribute differs from the one the
// terminal shows, and not at all where TERM is "dumb".
//
// Without a terminal the text goes to standard error in blocks of whole
// lines: it is held while the program works, and its whole lines are written
// in one call when the held text is full and before the program waits on the
// system (opening or reading a file), so a reader on a pipe is woken a few
// times a run, never for part of a line. What is held when the program ends
// (its end, a run-time error stop, Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) is
// written out before it goes.
#include "console.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "code_page.h"
#include "layer_internal.h"

uint8_t text_attribute = 7;
TextFile console_output;

// The start of the program's image, provided by the linker: run-time error
// locations are offsets from it, so they are the same from run to run.
extern "C" char __executable_start;

namespace {

// The attribute the console starts in: a terminal cannot be asked for the
// colour under the cursor, so light grey on black stands for the terminal's
// own default colours.
constexpr uint8_t start_attribute = 7;
constexpr int escape_wait_ms = 50;

struct ConsoleState {
    bool opened;
    int terminal;          // /dev/tty, or -1 when console text goes to standard error
    bool modes_changed;    // saved_modes must be put back
    struct termios saved_modes;
    struct termios key_modes;
    bool colours_sent;     // an SGR sequence went out, so the end resets the colours
    int shown_attribute;   // what the terminal shows now; -1 after a suspension
    int pending_scan_code; // second half of a key without a character code, or -1
    int pending_key;       // a byte read ahead after Esc, or -1
    bool key_modes_on;     // key_modes are in force (not between a suspension and the resume)
    bool escapes_allowed;  // false where TERM is "dumb": no colours, no clearing
    bool after_carriage_return; // the last byte shown was a CR, so an LF now ends the line
    bool at_line_start;    // nothing shown since the last CR or clear: the cursor is in column 0
};

// A command starts on a line of its own, so the cursor starts in column 0.
ConsoleState console = {false, -1, false, {}, {}, false, start_attribute, -1, -1, false, true, false, true};

volatile sig_atomic_t break_pending = 0;

// Console text and the run-time error report, written whole: a write cut
// short is continued, and one that finds a descriptor another process made
// non-blocking full (a shared pipe) waits for room rather than losing the
// verdicts. Async-signal-safe.
void write_all(int descriptor, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(descriptor, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                struct pollfd room = {descriptor, POLLOUT, 0};
                if (poll(&room, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return;  // a vanished terminal: nothing left to show the text on
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// The console text not yet written when there is no terminal. A pipe takes
// a write of up to 4096 bytes whole; a line longer than that (none of the
// programs writes one) goes out in blocks of whole characters. held_length
// counts whole characters only, so a signal handler that writes the held
// text never writes half of one; held_lines_length is where its last line
// end is.
constexpr size_t held_text_size = 4096;
char held_text[held_text_size];
volatile sig_atomic_t held_length = 0;
size_t held_lines_length = 0;

// From a signal handler, or with the ending signals blocked: write and
// write_all's arithmetic only.
void write_held_text() {
    const size_t count = static_cast<size_t>(held_length);
    held_length = 0;
    held_lines_length = 0;
    write_all(STDERR_FILENO, held_text, count);
}

// From the program: all that is held, or its whole lines only (the open line
// stays held). The ending signals wait meanwhile, so the text is written
// exactly once, by this call or by the handler that writes it before the
// program ends.
void hand_over_held_text(bool whole_lines_only = false) {
    const size_t count = whole_lines_only ? held_lines_length : static_cast<size_t>(held_length);
    if (count == 0) return;
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal_number);
    sigprocmask(SIG_BLOCK, &ending, &previous);
    write_all(STDERR_FILENO, held_text, count);
    const size_t rest = static_cast<size_t>(held_length) - count;
    std::memmove(held_text, held_text + count, rest);
    held_length = static_cast<sig_atomic_t>(rest);
    held_lines_length = 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void hand_over_held_text_at_exit() { hand_over_held_text(); }

// Holds one character's bytes (at most 4); when they do not fit, the whole
// lines held go first, or everything when one line fills the room.
void hold_bytes(const char* bytes, int count, bool ends_line) {
    if (static_cast<size_t>(held_length) + static_cast<size_t>(count) > held_text_size) {
        hand_over_held_text(held_lines_length > 0);
    }
    std::memcpy(held_text + held_length, bytes, static_cast<size_t>(count));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    held_length = held_length + count;
    if (ends_line) held_lines_length = static_cast<size_t>(held_length);
}

// Blocks SIGTTOU (or puts the previous mask back). With it blocked, a write
// or a mode change on the terminal goes through even when the program's job
// is in the background: a shell may already have taken the terminal back
// (a wrapper such as `sh -c` stopped first on Ctrl-Z), and the kernel would
// otherwise stop the program in the middle of putting the terminal back.
void block_terminal_output_stop(sigset_t& previous) {
    sigset_t terminal_output;
    sigemptyset(&terminal_output);
    sigaddset(&terminal_output, SIGTTOU);
    sigprocmask(SIG_BLOCK, &terminal_output, &previous);
}

// The terminal's modes no longer are the key modes and the program's job is
// in the background: the shell that took the terminal back has set modes of
// its own (its line editor's, say), which putting ours back would spoil.
bool shell_has_set_its_modes() {
    if (tcgetpgrp(console.terminal) == getpgrp()) return false;
    struct termios now;
    if (tcgetattr(console.terminal, &now) != 0) return false;
    const struct termios& ours = console.key_modes;
    return now.c_iflag != ours.c_iflag || now.c_oflag != ours.c_oflag || now.c_lflag != ours.c_lflag ||
           now.c_cc[VMIN] != ours.c_cc[VMIN] || now.c_cc[VTIME] != ours.c_cc[VTIME];
}

// Async-signal-safe: puts the terminal back as it was found. At the end of
// the program a last line left open is ended (after the colours, so that no
// colour reaches the new line), so the shell's prompt starts a line of its
// own; a suspension leaves the line as it is.
void restore_terminal(bool program_ends = true) {
    if (console.terminal < 0) return;
    sigset_t previous;
    block_terminal_output_stop(previous);
    if (console.colours_sent) {
        static const char reset_colours[] = "\x1b[0m";
        write_all(console.terminal, reset_colours, sizeof reset_colours - 1);
    }
    if (program_ends && !console.at_line_start) {
        static const char line_end[] = {carriage_return, line_feed};
        write_all(console.terminal, line_end, sizeof line_end);
        console.at_line_start = true;
    }
    // TCSAFLUSH also drops unread keys, so nothing typed reaches the shell.
    // Once restored for a suspension the modes are the shell's business: a
    // signal that ends the stopped program must not set them over again.
    if (console.modes_changed && console.key_modes_on) {
        if (!shell_has_set_its_modes()) tcsetattr(console.terminal, TCSAFLUSH, &console.saved_modes);
        console.key_modes_on = false;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

constexpr uint8_t ansi_colour_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // black blue green cyan red magenta brown grey

// The SGR sequence that shows attribute: the terminal's defaults for the
// start attribute, otherwise foreground, background and blink in full.
// Put together by hand, without the C library's formatting, because the
// caret-C line of a break is shown from the SIGINT handler too.
int append_attribute_sequence(char* out, uint8_t attribute) {
    if (attribute == start_attribute) {
        std::memcpy(out, "\x1b[0m", 4);
        return 4;
    }
    const int foreground = attribute & 0x0F;
    const int foreground_code = (foreground < 8 ? 30 : 90) + ansi_colour_of[foreground & 7];
    const int background_code = 40 + ansi_colour_of[(attribute >> 4) & 7];
    const char sequence[] = {'\x1b', '[', '0', ';',
                             static_cast<char>('0' + foreground_code / 10), static_cast<char>('0' + foreground_code % 10),
                             ';',
                             static_cast<char>('0' + background_code / 10), static_cast<char>('0' + background_code % 10)};
    int used = static_cast<int>(sizeof sequence);
    std::memcpy(out, sequence, sizeof sequence);
    if (attribute & 0x80) {
        out[used++] = ';';
        out[used++] = '5';
    }
    out[used++] = 'm';
    return used;
}

int append_utf8(char* out, char32_t glyph) {
    if (glyph < 0x80) {
        out[0] = static_cast<char>(glyph);
        return 1;
    }
    if (glyph < 0x800) {
        out[0] = static_cast<char>(0xC0 | (glyph >> 6));
        out[1] = static_cast<char>(0x80 | (glyph & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (glyph >> 12));
    out[1] = static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (glyph & 0x3F));
    return 3;
}

// The sequence that brings the terminal to text_attribute, when it shows
// another one; returns the bytes appended to out (room for 24).
int append_attribute_change(char* out) {
    if (!console.escapes_allowed || console.shown_attribute == text_attribute) return 0;
    console.shown_attribute = text_attribute;
    console.colours_sent = true;
    return append_attribute_sequence(out, text_attribute);
}

// Shows bytes as they are, bypassing the break test: used by the break itself.
// Only the line ends act on the cursor: CR, which no contestant's text can
// hold (it ends every line read), and an LF directly after it, also when the
// CR closed the previous hand-over. Every other byte, bell, backspace and a
// lone LF too, is shown as its glyph.
void show_bytes(const uint8_t* bytes, uint32_t count) {
    if (console.terminal < 0) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t byte = bytes[i];
            const bool ends_line_feed = byte == line_feed && console.after_carriage_return;
            const bool line_end = byte == carriage_return || ends_line_feed;
            char glyph[4];
            int used = 1;
            if (line_end) {
                glyph[0] = static_cast<char>(byte);
            } else {
                used = append_utf8(glyph, code_page::glyph_of_byte[byte]);
            }
            // A line ends at its CR, and the LF right after it goes with it.
            hold_bytes(glyph, used, line_end);
            console.after_carriage_return = byte == carriage_return;
            console.at_line_start = line_end;
        }
        return;
    }
    char out[write_block_size * 3 + 32];
    int used = append_attribute_change(out);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte = bytes[i];
        bool line_end = byte == carriage_return || (byte == line_feed && console.after_carriage_return);
        if (line_end) {
            out[used++] = static_cast<char>(byte);
        } else {
            used += append_utf8(out + used, code_page::glyph_of_byte[byte]);
        }
        console.after_carriage_return = byte == carriage_return;
        console.at_line_start = line_end;
        if (used > static_cast<int>(sizeof out) - 4) {
            write_all(console.terminal, out, static_cast<size_t>(used));
            used = 0;
        }
    }
    write_all(console.terminal, out, static_cast<size_t>(used));
}

[[noreturn]] void end_program(int exit_code) {
    hand_over_held_text();
    flush_open_files_quietly();
    restore_terminal();
    std::exit(exit_code);
}

// Set while the program waits on the system in a call a break must cut
// short (see begin_wait_on_system).
volatile sig_atomic_t waiting_on_system = 0;

// Ctrl-Break in a checker, up to the exit: waiting keys are dropped, the
// caret-C line is the program's own (echo is off), the output files keep
// their whole lines. Async-signal-safe, as the SIGINT handler takes these
// steps itself during a wait on the system: tcflush and write (show_bytes
// formats by hand), write, fcntl and ftruncate for the files are
// async-signal-safe calls, and neither the console's nor the files' state
// is being changed by the program at that moment.
void show_break_and_keep_whole_lines() {
    if (console.terminal >= 0) tcflush(console.terminal, TCIFLUSH);
    static const uint8_t caret_c[] = {'^', 'C', carriage_return, line_feed};
    show_bytes(caret_c, sizeof caret_c);
    stop_waiting_on_output_files();
    keep_whole_lines_of_open_files();
}

// Ctrl-Break in a checker: the caret-C line, and the program ends with exit
// code 255.
[[noreturn]] void end_with_break() {
    // From here a further Ctrl-C only waits: the end is under way.
    waiting_on_system = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    show_break_and_keep_whole_lines();
    end_program(255);
}

// A Ctrl-C that finds the program waiting on the system ends it here and
// now: it may have come after the last look at break_pending and before the
// call began, which would then wait on unaware. Everything on this way is
// async-signal-safe (restore_terminal is, and _exit, not exit). At any other
// moment the break is recorded and taken at the next console write or wait.
void record_break(int) {
    if (waiting_on_system) {
        show_break_and_keep_whole_lines();
        write_held_text();
        restore_terminal();
        _exit(255);
    }
    break_pending = 1;
}

// root_solver's end on Ctrl-C (exit code 255) and on SIGTERM, SIGHUP and
// SIGQUIT (the signal's own default action, taken when the handler
// returns): its files keep their whole lines only. During a write operation
// the end waits until the operation is done; a write to a file that waits
// for room gives up at once, so that the operation is done within a moment.
void end_at_once_on_signal(int signal_number) {
    if (output_busy) {
        deferred_end_signal = signal_number;
        stop_waiting_on_output_files();
        return;
    }
    write_held_text();
    stop_waiting_on_output_files();
    keep_whole_lines_of_open_files();
    if (signal_number == SIGINT) _exit(255);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// SIGTERM, SIGHUP, SIGQUIT: the terminal is put back (or, without one, the
// held text written), then the signal's own default action ends the program
// once the handler returns.
void restore_and_end(int signal_number) {
    write_held_text();
    restore_terminal();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Sets the key modes again after a suspension. In the foreground (`fg`) it is
// done with SIGTTOU blocked, like the restore, so it cannot stop the program.
// Resumed in the background (`bg`), the call stops it with SIGTTOU until the
// shell brings it to the foreground, and only then sets the modes, so the
// shell keeps its own meanwhile.
void set_key_modes_again() {
    bool in_foreground = tcgetpgrp(console.terminal) == getpgrp();
    sigset_t previous;
    if (in_foreground) block_terminal_output_stop(previous);
    if (tcsetattr(console.terminal, TCSADRAIN, &console.key_modes) == 0) console.key_modes_on = true;
    if (in_foreground) sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Ctrl-Z: the shell gets its terminal back as it was, even when it has taken
// the terminal already; on return to the foreground the key modes and the
// colours are set again.
void restore_and_suspend(int) {
    int saved_errno = errno;
    restore_terminal(false);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here until SIGCONT (the handler runs with SA_NODEFER)
    struct sigaction again = {};
    again.sa_handler = restore_and_suspend;
    again.sa_flags = SA_NODEFER;
    sigaction(SIGTSTP, &again, nullptr);
    if (console.modes_changed) set_key_modes_again();
    console.shown_attribute = -1;
    errno = saved_errno;
}

void install_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Waits up to escape_wait_ms for the next byte of an escape sequence.
int read_following_byte() {
    struct pollfd ready = {console.terminal, POLLIN, 0};
    int polled;
    do {
        polled = poll(&ready, 1, escape_wait_ms);
    } while (polled < 0 && errno == EINTR && !break_pending);
    if (break_pending) end_with_break();  // else the key would end the wait and the break be lost
    if (polled <= 0) return -1;
    unsigned char byte;
    if (read(console.terminal, &byte, 1) != 1) return -1;
    return byte;
}

// Blocks for one byte. A Ctrl-C during the read ends the program from its
// handler.
int read_key_byte() {
    for (;;) {
        unsigned char byte;
        begin_wait_on_system();
        ssize_t received = read(console.terminal, &byte, 1);
        end_wait_on_system();
        if (received == 1) return byte;
        if (received < 0 && errno == EINTR) continue;
        return -1;  // the terminal is gone: nothing can end the wait but this
    }
}

// Scan code of the key whose escape sequence follows ESC [ or ESC O: the
// final byte names it, or, before a "~", the number in front of it.
uint8_t scan_code_of_sequence() {
    int number = 0;
    for (;;) {
        int byte = read_following_byte();
        if (byte < 0) return 0;
        if (byte >= '0' && byte <= '9') {
            number = number * 10 + (byte - '0');
            if (number > 1000) number = 1000;
            continue;
        }
        if (byte < 0x40 || byte > 0x7E) continue;  // parameter separators, intermediates
        switch (byte) {
            case 'A': return 72;  // Up
            case 'B': return 80;  // Down
            case 'C': return 77;  // Right
            case 'D': return 75;  // Left
            case 'H': return 71;  // Home
            case 'F': return 79;  // End
            case 'P': return 59;  // F1 (ESC O P)
            case 'Q': return 60;
            case 'R': return 61;
            case 'S': return 62;  // F4
            case '~': break;
            default: return 0;
        }
        switch (number) {
            case 1: case 7: return 71;   // Home
            case 2: return 82;           // Insert
            case 3: return 83;           // Delete
            case 4: case 8: return 79;   // End
            case 5: return 73;           // Page Up
            case 6: return 81;           // Page Down
            case 11: return 59;          // F1
            case 12: return 60;
            case 13: return 61;
            case 14: return 62;
            case 15: return 63;          // F5
            case 17: return 64;
            case 18: return 65;
            case 19: return 66;
            case 20: return 67;
            case 21: return 68;          // F10
            default: return 0;
        }
    }
}

// Character code of a key typed as UTF-8: its code page 1125 byte, or "?"
// for a character the code page lacks.
uint8_t code_of_utf8_key(int lead) {
    int size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t glyph = static_cast<char32_t>(lead & (0x3F >> (size - 1)));
    for (int k = 1; k < size; ++k) {
        int byte = read_following_byte();
        if (byte < 0) return '?';
        glyph = (glyph << 6) | static_cast<char32_t>(byte & 0x3F);
    }
    for (int byte = 128; byte < 256; ++byte) {
        if (code_page::glyph_of_byte[byte] == glyph) return static_cast<uint8_t>(byte);
    }
    return '?';
}

}  // namespace

void open_console() {
    if (console.opened) return;
    console.opened = true;
    console_output.mode = FileMode::writing;
    console_output.kind = FileKind::console;
    console_output.descriptor = -1;
    console_output.position = 0;
    console_output.limit = 0;

    console.terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Like line-editing libraries: a terminal that names itself dumb gets the
    // text alone. An unset TERM says nothing about the terminal.
    const char* terminal_type = std::getenv("TERM");
    console.escapes_allowed = terminal_type == nullptr || std::strcmp(terminal_type, "dumb") != 0;
    if (console.terminal >= 0 && tcgetattr(console.terminal, &console.saved_modes) == 0) {
        struct termios modes = console.saved_modes;
        modes.c_lflag &= ~ECHO;             // keys are not shown among the verdicts
        modes.c_lflag &= ~ICANON;           // a key is read when typed, not at Enter
        modes.c_lflag &= ~IEXTEN;           // Ctrl-V and Ctrl-O are keys like the others
        modes.c_iflag &= ~(ICRNL | INLCR | IGNCR);  // Enter reads as 13, as on the console
        modes.c_iflag &= ~IXON;             // Ctrl-S does not freeze the screen
        modes.c_iflag &= ~ISTRIP;           // all eight bits of a key
        modes.c_oflag &= ~OPOST;            // LF moves down only; CR LF comes from the program
        modes.c_cc[VMIN] = 1;               // a read returns after one byte...
        modes.c_cc[VTIME] = 0;              // ...and waits for it as long as it takes
        // ISIG stays on: Ctrl-C still raises SIGINT, which is Ctrl-Break here.
        console.key_modes = modes;
        if (tcsetattr(console.terminal, TCSADRAIN, &modes) == 0) {
            console.modes_changed = true;
            console.key_modes_on = true;
        }
    }

    install_handler(SIGINT, record_break, 0);  // no SA_RESTART: the key wait must wake
    // Without a terminal these write the held line before the program ends.
    install_handler(SIGTERM, restore_and_end, 0);
    install_handler(SIGHUP, restore_and_end, 0);
    install_handler(SIGQUIT, restore_and_end, 0);
    if (console.terminal >= 0 && console.modes_changed) install_handler(SIGTSTP, restore_and_suspend, SA_NODEFER);
    if (console.terminal < 0) std::atexit(hand_over_held_text_at_exit);
}

void install_immediate_break() {
    // Each of the ending signals holds the others off while it cuts the
    // files back, so two of them never hand the same bytes over.
    constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction action = {};
    action.sa_handler = end_at_once_on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : ending_signals) sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : ending_signals) sigaction(signal_number, &action, nullptr);
    // A file beyond the size limit then fails its write (error 101) instead
    // of ending the program before its last line is cut off.
    signal(SIGXFSZ, SIG_IGN);
}

void end_after_deferred_signal() {
    // A further signal during the cut waits, as during a write operation.
    output_busy = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const int signal_number = deferred_end_signal;
    write_held_text();
    stop_waiting_on_output_files();
    keep_whole_lines_of_open_files();
    if (signal_number != SIGINT) {
        signal(signal_number, SIG_DFL);
        raise(signal_number);
    }
    _exit(255);
}

void begin_wait_on_system() {
    // The whole lines so far are written before a wait that may be long, so
    // a reader has them even when the program is killed during it.
    if (console.terminal < 0) hand_over_held_text(true);
    waiting_on_system = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // A break recorded before the flag was set is taken here; one that comes
    // after it ends the program in the handler.
    if (break_pending) end_with_break();
}

void end_wait_on_system() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    waiting_on_system = 0;
}

void set_text_color(uint8_t color) {
    uint8_t blink = color >= 16 ? 0x80 : 0;
    text_attribute = static_cast<uint8_t>((text_attribute & 0x70) | (color & 0x0F) | blink);
}

void set_text_attribute(uint8_t attribute) { text_attribute = attribute; }

void clear_screen() {
    if (break_pending) end_with_break();
    if (console.terminal < 0 || !console.escapes_allowed) return;
    char out[32];
    int used = append_attribute_change(out);
    std::memcpy(out + used, "\x1b[2J\x1b[H", 7);
    write_all(console.terminal, out, static_cast<size_t>(used + 7));
    console.at_line_start = true;
    console.after_carriage_return = false;
}

uint8_t wait_key() {
    if (break_pending) end_with_break();
    if (console.pending_scan_code >= 0) {
        uint8_t code = static_cast<uint8_t>(console.pending_scan_code);
        console.pending_scan_code = -1;
        return code;
    }
    // No keyboard: the wait ends at once, as if Enter had been pressed.
    if (console.terminal < 0) return carriage_return;
    int byte = console.pending_key;
    console.pending_key = -1;
    if (byte < 0) byte = read_key_byte();
    if (byte < 0) return carriage_return;
    if (byte == 27) {
        int next = read_following_byte();
        if (next < 0) return 27;  // Esc alone
        if (next != '[' && next != 'O') {
            console.pending_key = next;  // Alt and a key: Esc, then the key
            return 27;
        }
        console.pending_scan_code = scan_code_of_sequence();
        return 0;
    }
    if (byte == 127) return 8;  // Backspace
    if (byte >= 0xC0) return code_of_utf8_key(byte);
    return static_cast<uint8_t>(byte);
}

void hand_over_held_console_text() { hand_over_held_text(); }

void show_on_console(const uint8_t* bytes, uint32_t count) {
    if (break_pending) end_with_break();
    show_bytes(bytes, count);
}

void terminate(uint8_t exit_code) { end_program(exit_code); }

void run_time_error(uint8_t error_number) {
    auto location = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)) -
                                          reinterpret_cast<uintptr_t>(&__executable_start));
    char report[48];
    int length = std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\r\n",
                               static_cast<unsigned>(error_number), static_cast<unsigned>(location >> 16),
                               static_cast<unsigned>(location & 0xFFFF));
    // The stop is under way: a signal now must not hand the files over too.
    output_busy = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    keep_whole_lines_of_open_files();
    hand_over_held_text();
    restore_terminal();
    write_all(STDOUT_FILENO, report, static_cast<size_t>(length));
    std::exit(error_number);
}
