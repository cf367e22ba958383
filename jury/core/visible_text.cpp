// The escapes of visible_text, the columns a text takes on a terminal, and
// the UTF-8 decoding both share.
#include "visible_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// Both ends belong to the range, so a single character is written with first equal to last.
struct Range {
    char32_t first, last;
};

// Characters that show nothing of their own but change how the text around
// them is shown, or end a line.
constexpr Range invisible[] = {
    {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F},
};

// Combining marks and zero-width characters: no column of their own.
constexpr Range zero_width[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x202A, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},
};
// East Asian wide and fullwidth characters: two columns.
constexpr Range double_width[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

// The count is deduced from the array, so a table can gain entries without a length to update.
// Every range is tried in turn, and the order of a table's entries does not matter.
template <size_t count>
bool in_ranges(char32_t value, const Range (&ranges)[count]) {
    for (const Range& range : ranges) {
        if (value >= range.first && value <= range.last) return true;
    }
    return false;
}

// The first two tests take the C0 controls, DEL and the C1 controls, so tab and line feed are
// escaped as well. The backslash is not covered here: visible_text doubles it itself before
// asking.
bool must_be_escaped(char32_t value) {
    return value < 0x20 || (value >= 0x7F && value <= 0x9F) || in_ranges(value, invisible);
}

void append_escape(std::string& shown, const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    shown += text;
}

}  // namespace

// The caller must keep at below text.size(). Every failure returns the default CodePoint, invalid
// but one byte long, so a caller that adds length moves on and tries again at the next byte.
CodePoint decode_utf8_at(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    // Continuation bytes, C0 and C1 (which could only begin overlong forms) and anything above F4
    // get length 0.
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return {};
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // E2 82 AC thus goes 0x2, 0x82, 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return {};
        value = (value << 6) | (byte(at + k) & 0x3F);
    }
    // Indexed by length, this rejects overlong forms the lead byte alone does not reveal: E0 80 80
    // decodes to 0, below 0x800. F4 90 80 80 gives 0x110000 and fails the upper bound.
    constexpr char32_t least_of_length[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least_of_length[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length, true};
}

std::string visible_text(std::string_view text, size_t limit) {
    std::string shown;
    size_t at = 0;
    // The limit counts bytes of the input, not of the output, and is tested only between
    // characters: a two-byte character that starts at byte 0 is shown whole under a limit of 1.
    while (at < text.size() && at < limit) {
        CodePoint point = decode_utf8_at(text, at);
        if (!point.valid) {
            append_escape(shown, "\\x%02x", static_cast<uint8_t>(text[at]));
        } else if (point.value == '\\') {
            shown += "\\\\";
        } else if (must_be_escaped(point.value)) {
            append_escape(shown, point.value < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(point.value));
        } else {
            shown.append(text.substr(at, point.length));
        }
        at += point.length;
    }
    if (at < text.size()) shown += "…";
    return shown;
}

int display_width(std::string_view text) {
    int width = 0;
    for (size_t at = 0; at < text.size();) {
        CodePoint point = decode_utf8_at(text, at);
        // An invalid byte counts as one column. Zero width is tested before double width, so a
        // character in both tables would take no column.
        if (!point.valid || !in_ranges(point.value, zero_width)) width += point.valid && in_ranges(point.value, double_width) ? 2 : 1;
        at += point.length;
    }
    return width;
}
