// Text file reading and writing over the system's file descriptors.
//
// A file in reading mode keeps a window of its bytes in `buffer`; the inline
// `peek_byte` serves the common byte and `refill_read_buffer` is the one slow
// path. A file in writing mode collects up to 128 bytes and hands them to the
// system when the block is full and at `close_file`; console output is
// handed over at the end of every write operation. The layer counts what the
// system has taken of each output file and where its last whole line ends,
// so that any end but a normal one can cut the file back to whole lines.
#include "text_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "layer_internal.h"

volatile sig_atomic_t output_busy = 0;
volatile sig_atomic_t deferred_end_signal = 0;

namespace {

// Files open for writing, so that a run-time error stop or a break can hand
// their buffered bytes to the system first and cut them back to whole
// lines. The programs open one or two files at a time; a file beyond the
// table's room is simply left as it is then.
constexpr int open_output_file_room = 8;
TextFile* open_output_files[open_output_file_room];

void remember_output_file(TextFile& file) {
    for (TextFile*& slot : open_output_files) {
        if (slot == nullptr) {
            slot = &file;
            return;
        }
    }
}

void forget_output_file(TextFile& file) {
    for (TextFile*& slot : open_output_files) {
        if (slot == &file) slot = nullptr;
    }
}

void reset_file(TextFile& file, FileMode mode, int descriptor) {
    file.mode = mode;
    file.kind = FileKind::disk;
    file.at_physical_end = false;
    file.descriptor = descriptor;
    file.position = 0;
    file.limit = 0;
    file.handed_over = 0;
    file.whole_lines_end = 0;
    file.last_handed_byte = 0;
}

// Opens name for reading; returns 0 or the layer's error number. Linux lets a
// folder be opened for reading, so that is refused here as access denied.
uint16_t open_descriptor_for_reading(TextFile& file, const char* name) {
    // A FIFO without a writer blocks the open until Ctrl-C interrupts it.
    int descriptor;
    do {
        begin_wait_on_system();
        descriptor = open(name, O_RDONLY | O_CLOEXEC);
        end_wait_on_system();
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return error_number_of(errno);
    // A failed fstat leaves status unset, so only its errno is looked at.
    struct stat status;
    int failure = 0;
    int looked;
    do {
        looked = fstat(descriptor, &status);
    } while (looked != 0 && errno == EINTR);
    if (looked != 0) {
        failure = errno;
    } else if (S_ISDIR(status.st_mode)) {
        failure = EISDIR;
    }
    if (failure != 0) {
        close(descriptor);
        return error_number_of(failure);
    }
    reset_file(file, FileMode::reading, descriptor);
    return 0;
}

// The bytes buffer[from, from + count) up to and including their last CR LF,
// 0 when they hold none; the CR may be the byte handed over before them.
uint32_t whole_line_bytes(const TextFile& file, uint32_t from, uint32_t count) {
    for (uint32_t at = from + count; at-- > from;) {
        if (file.buffer[at] != line_feed) continue;
        const uint8_t before = at > from ? file.buffer[at - 1] : file.last_handed_byte;
        if (before == carriage_return) return at + 1 - from;
    }
    return 0;
}

// The system took buffer[from, from + count): the file grows by those bytes.
void count_handed_over(TextFile& file, uint32_t from, uint32_t count) {
    if (count == 0) return;
    const uint32_t whole = whole_line_bytes(file, from, count);
    if (whole != 0) file.whole_lines_end = file.handed_over + whole;
    file.handed_over += count;
    file.last_handed_byte = file.buffer[from + count - 1];
}

// Hands buffer[0, count) to the system and returns how many bytes it took.
// A write the system cut short (a signal, the last room on a disk) is
// continued with the rest; only a write that takes nothing ends the
// hand-over early: failure is then its errno, or 0 when it returned 0. A
// write a signal interrupts is tried again, unless the signal ends the
// program: then the end comes first, as the write may wait for ever (a FIFO
// whose reader does not read). Safe in a signal handler.
uint32_t write_buffer(TextFile& file, uint32_t count, int& failure) {
    uint32_t taken = 0;
    failure = 0;
    while (taken < count) {
        const ssize_t written = write(file.descriptor, file.buffer + taken, count - taken);
        if (written > 0) {
            count_handed_over(file, taken, static_cast<uint32_t>(written));
            taken += static_cast<uint32_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR && deferred_end_signal == 0) continue;
        failure = written < 0 ? errno : 0;
        break;
    }
    return taken;
}

// Hands the buffered output to the system (or to the screen). A disk that
// takes no more of it is full: error 101, or the system's number when the
// write failed. What the system did not take is dropped, so the stop does
// not hand it over a second time.
//
// A write that a signal ending the program cut short is no error: the end
// is the signal's. The bytes not taken stay buffered, moved to the front,
// so the end keeps the whole lines among them as at any other moment.
void hand_over_output(TextFile& file) {
    if (file.position == 0) return;
    if (file.kind == FileKind::console) {
        show_on_console(file.buffer, file.position);
        file.position = 0;
        return;
    }
    const uint32_t count = file.position;
    int failure;
    const uint32_t taken = write_buffer(file, count, failure);
    if (taken == count) {
        file.position = 0;
        return;
    }
    if (deferred_end_signal != 0) {
        std::memmove(file.buffer, file.buffer + taken, count - taken);
        file.position = count - taken;
        end_after_deferred_signal();
    }
    file.position = 0;
    if (failure != 0) run_time_error(error_number_of(failure));
    run_time_error(101);
}

void begin_output(TextFile& file) {
    if (file.mode != FileMode::writing) run_time_error(105);
    output_busy = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void end_output(TextFile& file) {
    if (file.kind == FileKind::console) hand_over_output(file);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    output_busy = 0;
    if (deferred_end_signal != 0) end_after_deferred_signal();
}

void put_byte(TextFile& file, uint8_t byte) {
    file.buffer[file.position++] = byte;
    if (file.position == write_block_size) hand_over_output(file);
}

void put_padding(TextFile& file, int width, int text_length) {
    for (int i = text_length; i < width; ++i) put_byte(file, ' ');
}

int hex_digit_value(uint8_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    return -1;
}

// Offset of the first CR or 26 among count bytes, or count when there is none.
uint32_t find_line_end(const uint8_t* bytes, uint32_t count) {
    const void* carriage = std::memchr(bytes, carriage_return, count);
    uint32_t limit = carriage ? static_cast<uint32_t>(static_cast<const uint8_t*>(carriage) - bytes) : count;
    const void* mark = std::memchr(bytes, end_of_text, limit);
    return mark ? static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - bytes) : limit;
}

}  // namespace

uint8_t error_number_of(int system_error) {
    switch (system_error) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EISDIR: return 5;
        case EROFS: return 150;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return 101;  // a file that may grow no further is a full disk to the program
        default: return 162;
    }
}

void open_for_reading(TextFile& file, const char* name) {
    uint16_t failure = open_descriptor_for_reading(file, name);
    if (failure != 0) run_time_error(static_cast<uint8_t>(failure));
}

uint16_t try_open_for_reading(TextFile& file, const char* name) {
    return open_descriptor_for_reading(file, name);
}

void adopt_descriptor_for_reading(TextFile& file, int descriptor) {
    reset_file(file, FileMode::reading, descriptor);
}

void create_for_writing(TextFile& file, const char* name) {
    int descriptor;
    do {
        begin_wait_on_system();
        descriptor = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        end_wait_on_system();
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) run_time_error(error_number_of(errno));
    reset_file(file, FileMode::writing, descriptor);
    remember_output_file(file);
}

void close_file(TextFile& file) {
    if (file.mode == FileMode::closed) run_time_error(103);
    if (file.mode == FileMode::writing) {
        begin_output(file);
        hand_over_output(file);
        forget_output_file(file);
        end_output(file);
    }
    int descriptor = file.descriptor;
    bool is_disk = file.kind == FileKind::disk;
    reset_file(file, FileMode::closed, -1);
    if (is_disk && close(descriptor) != 0 && errno != EINTR) run_time_error(error_number_of(errno));
}

int refill_read_buffer(TextFile& file) {
    if (file.mode != FileMode::reading) run_time_error(104);
    if (file.at_physical_end) return -1;
    // Each window is a moment to take a break, so that an endless file
    // (/dev/zero) or a writer that never writes cannot hold it up.
    ssize_t received;
    do {
        begin_wait_on_system();
        received = read(file.descriptor, file.buffer, read_block_size);
        end_wait_on_system();
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        if (!file.reports_read_failure) run_time_error(error_number_of(errno));
        file.read_failure = error_number_of(errno);
        received = 0;
    }
    file.position = 0;
    file.limit = static_cast<uint32_t>(received);
    if (received == 0) {
        file.at_physical_end = true;
        return -1;
    }
    return file.buffer[0];
}

BufferedBytes buffered_bytes(TextFile& file) {
    if (file.position == file.limit) refill_read_buffer(file);
    return BufferedBytes{file.buffer + file.position, file.limit - file.position};
}

IntegerToken read_integer_token(TextFile& file) {
    IntegerToken token;
    token.conversion = Conversion{0, 0};
    token.found = false;
    token.length = 0;
    int byte = peek_byte(file);
    while (byte >= 0 && byte <= ' ' && byte != end_of_text) {
        consume_byte(file);
        byte = peek_byte(file);
    }
    if (byte < 0 || byte == end_of_text) return token;
    token.found = true;
    while (token.length < longest_integer_token && (byte = peek_byte(file)) > ' ') {
        token.bytes[token.length++] = static_cast<uint8_t>(byte);
        consume_byte(file);
    }
    token.conversion = convert_number(token.bytes, token.length);
    return token;
}

int32_t read_integer(TextFile& file) {
    IntegerToken token = read_integer_token(file);
    if (token.conversion.error_at != 0) run_time_error(106);
    return token.conversion.value;
}

ShortString read_string(TextFile& file, int capacity) {
    ShortString result;
    result.length = 0;
    if (capacity > short_string_capacity) capacity = short_string_capacity;
    while (result.length < capacity) {
        int byte = peek_byte(file);
        if (byte < 0 || byte == carriage_return || byte == end_of_text) break;
        result.bytes[result.length++] = static_cast<uint8_t>(byte);
        consume_byte(file);
    }
    return result;
}

uint8_t read_char(TextFile& file) {
    int byte = peek_byte(file);
    if (byte < 0) return end_of_text;
    consume_byte(file);
    return static_cast<uint8_t>(byte);
}

void skip_to_line_end(TextFile& file) {
    for (;;) {
        BufferedBytes window = buffered_bytes(file);
        if (window.count == 0) return;
        uint32_t offset = find_line_end(window.bytes, window.count);
        consume_bytes(file, offset);
        if (offset < window.count) return;
    }
}

void skip_line(TextFile& file) {
    skip_to_line_end(file);
    if (peek_byte(file) != carriage_return) return;  // a 26 or the physical end
    consume_byte(file);
    if (peek_byte(file) == line_feed) consume_byte(file);
}

bool at_end_of_file(TextFile& file) {
    int byte = peek_byte(file);
    return byte < 0 || byte == end_of_text;
}

bool at_end_of_line(TextFile& file) {
    int byte = peek_byte(file);
    return byte < 0 || byte == carriage_return || byte == end_of_text;
}

void write_text(TextFile& file, const ShortString& text, int width) {
    begin_output(file);
    put_padding(file, width, text.length);
    for (int i = 0; i < text.length; ++i) put_byte(file, text.bytes[i]);
    end_output(file);
}

void write_integer(TextFile& file, int32_t value, int width) {
    // Digits from the least significant on, of the magnitude as 64 bits so
    // that -2^31 needs no special case.
    uint8_t digits[11];
    int count = 0;
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    do {
        digits[count++] = static_cast<uint8_t>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = '-';
    begin_output(file);
    put_padding(file, width, count);
    while (count > 0) put_byte(file, digits[--count]);
    end_output(file);
}

void write_char(TextFile& file, uint8_t byte, int width) {
    begin_output(file);
    put_padding(file, width, 1);
    put_byte(file, byte);
    end_output(file);
}

void end_line(TextFile& file) {
    begin_output(file);
    put_byte(file, carriage_return);
    put_byte(file, line_feed);
    end_output(file);
}

Conversion convert_number(const uint8_t* bytes, int count) {
    const Conversion ended_early{0, static_cast<uint16_t>(count + 1)};
    if (count == 0) return ended_early;
    int at = 0;
    bool negative = false;
    if (bytes[0] == '+' || bytes[0] == '-') {
        negative = bytes[0] == '-';
        at = 1;
        if (at == count) return ended_early;
    }
    uint32_t value = 0;
    if (bytes[at] == '$') {
        ++at;
        if (at == count) return ended_early;
        for (; at < count; ++at) {
            int digit = hex_digit_value(bytes[at]);
            if (digit < 0 || (value & 0xF0000000u) != 0) return Conversion{0, static_cast<uint16_t>(at + 1)};
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        // The 32-bit pattern is the value; C++20 converts it modulo 2^32.
        if (negative) value = 0u - value;
        return Conversion{static_cast<int32_t>(value), 0};
    }
    for (; at < count; ++at) {
        uint8_t byte = bytes[at];
        if (byte < '0' || byte > '9' || value >= (1u << 28)) return Conversion{0, static_cast<uint16_t>(at + 1)};
        value = value * 10 + (byte - '0');
    }
    const uint32_t largest_magnitude = negative ? 0x80000000u : 0x7FFFFFFFu;
    if (value > largest_magnitude) return ended_early;
    if (negative) value = 0u - value;
    return Conversion{static_cast<int32_t>(value), 0};
}

Conversion parse_integer(const ShortString& string) {
    int skipped = 0;
    while (skipped < string.length && string.bytes[skipped] == ' ') ++skipped;
    Conversion conversion = convert_number(string.bytes + skipped, string.length - skipped);
    if (conversion.error_at != 0) conversion.error_at = static_cast<uint16_t>(conversion.error_at + skipped);
    return conversion;
}

void flush_open_files_quietly() {
    for (TextFile* file : open_output_files) {
        if (file == nullptr || file->position == 0) continue;
        int failure;
        write_buffer(*file, file->position, failure);
        file->position = 0;
    }
}

void stop_waiting_on_output_files() {
    const int saved_errno = errno;
    for (TextFile* file : open_output_files) {
        if (file == nullptr) continue;
        // The program opened the file itself, so the flag changes no other
        // process's view of it.
        const int flags = fcntl(file->descriptor, F_GETFL);
        if (flags >= 0) fcntl(file->descriptor, F_SETFL, flags | O_NONBLOCK);
    }
    errno = saved_errno;
}

void keep_whole_lines_of_open_files() {
    const int saved_errno = errno;
    for (TextFile* file : open_output_files) {
        if (file == nullptr) continue;
        // The line in progress stays in the buffer, so a file that cannot be
        // cut back (a device, a FIFO) never receives it either.
        const uint32_t whole = whole_line_bytes(*file, 0, file->position);
        int failure;
        if (whole != 0) write_buffer(*file, whole, failure);
        file->position = 0;
        if (file->handed_over != file->whole_lines_end) {
            int cut;
            do {
                cut = ftruncate(file->descriptor, static_cast<off_t>(file->whole_lines_end));
            } while (cut != 0 && errno == EINTR);
            file->handed_over = file->whole_lines_end;
        }
    }
    errno = saved_errno;
}
