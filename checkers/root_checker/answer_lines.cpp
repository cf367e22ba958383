// Answer-line comparison in bulk: the common case, two long equal lines, is
// a scan of both read windows eight bytes at a time; only the pair where the
// lines part, or the window's edge, takes the byte-at-a-time rules.
#include "answer_lines.h"

#include <cstring>

namespace {

constexpr uint64_t every_byte_one = 0x0101010101010101u;
constexpr uint64_t every_byte_high = 0x8080808080808080u;

// Nonzero exactly when some byte of word is zero: a zero byte is the only one
// whose borrow sets its high bit while its own high bit is clear. Bytes above
// the first zero may be flagged falsely, which does not change whether the
// result is zero.
uint64_t zero_byte_flags(uint64_t word) { return (word - every_byte_one) & ~word & every_byte_high; }

uint64_t byte_flags(uint64_t word, uint8_t byte) { return zero_byte_flags(word ^ (every_byte_one * byte)); }

bool ends_line(uint8_t byte) { return byte == carriage_return || byte == end_of_text; }

uint64_t load_word(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

uint32_t length_of_equal_run(const uint8_t* reference, const uint8_t* solution, uint32_t count) {
    uint32_t index = 0;
    // A word of the solution that equals the reference's has its CR and 26
    // in the same places, so the reference's word alone is searched for them.
    for (; count - index >= 8; index += 8) {
        uint64_t reference_word = load_word(reference + index);
        uint64_t solution_word = load_word(solution + index);
        if ((reference_word ^ solution_word) != 0 || byte_flags(reference_word, carriage_return) != 0 ||
            byte_flags(reference_word, end_of_text) != 0) {
            break;
        }
    }
    // The word where the scan stopped, or the last few bytes: find the byte.
    for (; index < count; ++index) {
        if (reference[index] != solution[index] || ends_line(reference[index])) break;
    }
    return index;
}

LastPair compare_answer_lines(TextFile& reference, TextFile& solution) {
    LastPair last{read_char(reference), 0};
    last.solution_char = read_char(solution);
    while (last.reference_char == last.solution_char && !at_end_of_line(solution) && !at_end_of_line(reference)) {
        // Both files have a next byte buffered and neither ends a line, so the
        // windows are not empty and their first pair will be read.
        BufferedBytes reference_window = buffered_bytes(reference);
        BufferedBytes solution_window = buffered_bytes(solution);
        uint32_t count = reference_window.count < solution_window.count ? reference_window.count : solution_window.count;
        uint32_t equal = length_of_equal_run(reference_window.bytes, solution_window.bytes, count);
        // Pairs before a line end are read and the comparison stops after
        // them; a differing pair is read itself. Since the first pair is
        // neither, at least one pair is read.
        uint32_t taken = equal;
        if (equal < count && !ends_line(reference_window.bytes[equal]) && !ends_line(solution_window.bytes[equal])) {
            taken = equal + 1;
        }
        last.reference_char = reference_window.bytes[taken - 1];
        last.solution_char = solution_window.bytes[taken - 1];
        consume_bytes(reference, taken);
        consume_bytes(solution, taken);
    }
    return last;
}
