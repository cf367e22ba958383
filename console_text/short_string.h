// Short strings: byte strings of 0 to 255 bytes with their length, and the
// string operations the checkers cut lines with. A value longer than the room
// it is stored in keeps its first bytes.
#pragma once

#include <cstdint>

inline constexpr int short_string_capacity = 255;

struct ShortString {
    uint8_t length;
    uint8_t bytes[short_string_capacity];
};

// Same length and the same bytes.
bool operator==(const ShortString& a, const ShortString& b);

// a followed by b, cut at 255 bytes.
ShortString concatenate(const ShortString& a, const ShortString& b);

// At most count bytes from the 1-based index, never past the end. An index
// below 1 counts as 1, one past the length gives an empty result, a negative
// count counts as 0.
ShortString copy_substring(const ShortString& string, int16_t index, int16_t count);

// 1-based index of the leftmost occurrence of pattern in string; 0 when it
// does not occur or the pattern is empty.
int16_t find_substring(const ShortString& pattern, const ShortString& string);

// Removes count bytes from the 1-based index, or all from the index on when
// fewer remain. A count below 1, or an index below 1, above 255 or past the
// length, leaves the string unchanged.
void delete_substring(ShortString& string, int16_t index, int16_t count);

// The one-byte string holding byte.
ShortString single_byte_string(uint8_t byte);
