// The escapes of visible_text, and the UTF-8 decoding it and the table's
// width count share.
#include "visible_text.h"

#include <cstdint>
#include <cstdio>

namespace {

struct Range {
    char32_t first, last;
};

// Characters that show nothing of their own but change how the text around
// them is shown, or end a line.
constexpr Range invisible[] = {
    {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F},
};

// Both ends of a range belong to it, so a lone character such as 0x00AD is listed as a range whose
// first and last are equal.
bool must_be_escaped(char32_t value) {
    if (value < 0x20 || (value >= 0x7F && value <= 0x9F)) return true;
    for (const Range& range : invisible) {
        if (value >= range.first && value <= range.last) return true;
    }
    return false;
}

// The buffer fits the longest escape made here: the highest value in the invisible table, 0xE007F,
// prints as a backslash, u and five digits, seven characters and the closing zero.
void append_escape(std::string& shown, const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    shown += text;
}

}  // namespace

// Needs at < text.size(), because the lead byte is read unchecked. Each failure returns the
// default CodePoint, invalid with length 1, so a caller that steps by length always advances.
CodePoint decode_utf8_at(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return {};
    // The shift leaves the lead's payload bits: E2 with length 3 is masked by 0x0F to 2, and the
    // bytes 82 AC then make it 0x82 and 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return {};
        value = (value << 6) | (byte(at + k) & 0x3F);
    }
    // Indexed by length; E0 80 80 decodes to 0, below 0x800, and is rejected as overlong.
    constexpr char32_t least_of_length[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least_of_length[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length, true};
}

std::string visible_text(std::string_view text, size_t limit) {
    std::string shown;
    size_t at = 0;
    // The limit counts bytes of the source, not of the escaped result, and a character that starts
    // before it is shown whole.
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
