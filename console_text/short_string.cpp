// Short-string operations. Positions are 1-based and every result is cut at
// 255 bytes, so no operation reads or writes past a string's own bytes.
#include "short_string.h"

#include <cstring>

// Compares, joins, cuts and searches byte strings whose length is stored beside a fixed 255-byte
// array. Only the first length bytes carry meaning: results are built without filling the rest, so
// comparisons must stop at length. Copying operations return a new value, while deletion changes
// its argument in place.
bool operator==(const ShortString& a, const ShortString& b) {
    return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

ShortString concatenate(const ShortString& a, const ShortString& b) {
    ShortString result;
    result.length = a.length;
    std::memcpy(result.bytes, a.bytes, a.length);
    // With lengths 250 and 10, room is 5, so five bytes of b are taken and the length stays within
    // uint8_t at 255.
    int room = short_string_capacity - a.length;
    int taken = b.length < room ? b.length : room;
    std::memcpy(result.bytes + a.length, b.bytes, static_cast<size_t>(taken));
    result.length = static_cast<uint8_t>(a.length + taken);
    return result;
}

ShortString copy_substring(const ShortString& string, int16_t index, int16_t count) {
    ShortString result;
    result.length = 0;
    int start = index < 1 ? 1 : index;
    if (start > string.length || count <= 0) return result;
    // Counts the byte at start itself: length 10 and start 8 leave 3 bytes.
    int available = string.length - start + 1;
    int taken = count < available ? count : available;
    std::memcpy(result.bytes, string.bytes + (start - 1), static_cast<size_t>(taken));
    result.length = static_cast<uint8_t>(taken);
    return result;
}

int16_t find_substring(const ShortString& pattern, const ShortString& string) {
    if (pattern.length == 0 || pattern.length > string.length) return 0;
    int last_start = string.length - pattern.length;
    for (int start = 0; start <= last_start; ++start) {
        if (std::memcmp(string.bytes + start, pattern.bytes, pattern.length) == 0) {
            return static_cast<int16_t>(start + 1);
        }
    }
    return 0;
}

void delete_substring(ShortString& string, int16_t index, int16_t count) {
    if (count < 1 || index < 1 || index > short_string_capacity || index > string.length) return;
    int remaining = string.length - index + 1;
    if (count >= remaining) {
        string.length = static_cast<uint8_t>(index - 1);
        return;
    }
    // Source and destination may overlap, hence memmove. Deleting 2 bytes at index 2 of "abcdef"
    // moves the last 3 bytes down, giving "adef".
    std::memmove(string.bytes + (index - 1), string.bytes + (index - 1 + count),
                 static_cast<size_t>(remaining - count));
    string.length = static_cast<uint8_t>(string.length - count);
}

ShortString single_byte_string(uint8_t byte) {
    ShortString result;
    result.length = 1;
    result.bytes[0] = byte;
    return result;
}
