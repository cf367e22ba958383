// Text files as all four programs read and write them.
//
// Lines end at a carriage return (a line feed right after it belongs to the
// same line end); byte 26 ends the text and is never consumed; integers are
// blank-separated tokens. Every operation but `try_open_for_reading` stops
// the program with a numbered run-time error when it fails.
//
// Reading is buffered in large blocks with an inline path for the common
// byte; output to a disk file is handed to the system in blocks of 128 bytes
// and at `close_file`. The console is a `TextFile` too (`console_output`):
// its bytes reach the screen before each write operation returns.
#pragma once

#include <cstdint>

#include "short_string.h"

inline constexpr uint8_t carriage_return = 13;
inline constexpr uint8_t line_feed = 10;
inline constexpr uint8_t end_of_text = 26;

enum class FileMode : uint8_t { closed, reading, writing };
enum class FileKind : uint8_t { disk, console };

inline constexpr uint32_t read_block_size = 1u << 17;
inline constexpr uint32_t write_block_size = 128;

struct TextFile {
    FileMode mode;
    FileKind kind;
    bool at_physical_end;  // reading: the system has no more bytes
    int descriptor;
    // Reading: buffer[position, limit) holds the bytes not yet consumed.
    // Writing: buffer[0, position) holds the bytes not yet handed over.
    uint32_t position;
    uint32_t limit;
    // Writing to disk: the bytes the system has taken so far, the offset
    // just past the last CR LF among them (where an abnormal end cuts the
    // file back to), and the last of them, for a CR LF split between blocks.
    uint64_t handed_over;
    uint64_t whole_lines_end;
    uint8_t last_handed_byte;
    // For a tool that must report a fault and go on (the jury's checks of
    // the reference files): when set, a failed read ends the file's bytes
    // there and leaves the error number in read_failure instead of stopping
    // the program. Opening keeps both as they are; the programs never set it.
    bool reports_read_failure;
    uint8_t read_failure;
    uint8_t buffer[read_block_size];
};

// Opening and closing. Names are bare file names in the current directory.
void open_for_reading(TextFile& file, const char* name);
uint16_t try_open_for_reading(TextFile& file, const char* name);  // 0 or the error number
void create_for_writing(TextFile& file, const char* name);
// A descriptor its owner has already opened for reading and looked at (a
// tool that must refuse a FIFO or a device before it reads): the file reads
// it from then on as if it had been opened by name.
void adopt_descriptor_for_reading(TextFile& file, int descriptor);
void close_file(TextFile& file);

// Refills the read buffer; returns the next byte, or -1 at the physical end.
// Stops with error 104 when the file is not open for reading.
int refill_read_buffer(TextFile& file);

// The next byte without consuming it, or -1 at the physical end.
inline int peek_byte(TextFile& file) {
    if (file.position < file.limit) return file.buffer[file.position];
    return refill_read_buffer(file);
}

// Precondition: `peek_byte` has just returned a byte (not -1).
inline void consume_byte(TextFile& file) { ++file.position; }

// The bytes buffered and not yet consumed: a run that scanning code may look
// at in place and then pass over with `consume_bytes`. Empty only at the
// physical end.
struct BufferedBytes {
    const uint8_t* bytes;
    uint32_t count;
};
BufferedBytes buffered_bytes(TextFile& file);
inline void consume_bytes(TextFile& file, uint32_t count) { file.position += count; }

// Reading.
int32_t read_integer(TextFile& file);
ShortString read_string(TextFile& file, int capacity = short_string_capacity);
uint8_t read_char(TextFile& file);
void skip_line(TextFile& file);
// Passes over bytes until the file is at a line end; the CR or 26 there
// stays unread.
void skip_to_line_end(TextFile& file);
bool at_end_of_file(TextFile& file);
bool at_end_of_line(TextFile& file);

// Writing. Each right-aligns its text in width characters.
void write_text(TextFile& file, const ShortString& text, int width = 0);
void write_integer(TextFile& file, int32_t value, int width = 0);
void write_char(TextFile& file, uint8_t byte, int width = 0);
void end_line(TextFile& file);

// Number conversion as `read_integer` and `parse_integer` apply it.
struct Conversion {
    int32_t value;      // 0 when the conversion failed
    uint16_t error_at;  // 0, or the 1-based position where it failed
};
Conversion convert_number(const uint8_t* bytes, int count);

// The reporting form of `read_integer`: the token it takes and what the
// conversion made of it, where `read_integer` stops with error 106 on a
// failed conversion. When a 26 or the physical end comes before any token,
// `found` is false and the value is 0 without an error.
inline constexpr int longest_integer_token = 32;
struct IntegerToken {
    Conversion conversion;
    bool found;
    uint8_t length;
    uint8_t bytes[longest_integer_token];
};
IntegerToken read_integer_token(TextFile& file);

// Skips leading blanks, then converts the rest of the string; the error
// position counts from the start of the string, skipped blanks included.
Conversion parse_integer(const ShortString& string);

// Hands the buffered output of every file open for writing to the system,
// ignoring failures: used on the way out of a normal end.
void flush_open_files_quietly();
// The same for every other end (a run-time error stop, a break, a signal):
// each file open for writing keeps only its whole lines, those ending in
// CR LF, and is cut back to the end of the last one. Safe in a signal
// handler.
void keep_whole_lines_of_open_files();
