// Text from outside (file bytes, folder names) made safe to show on a
// terminal: what could act on the screen or hide what is there is shown as a
// visible escape instead, so that no file or name can drive the terminal or
// make a message read otherwise than it says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One code point decoded from valid UTF-8 (shortest form, no surrogates), or
// the first byte alone when the bytes there are not valid UTF-8.
struct CodePoint {
    char32_t value = 0;
    size_t length = 1;
    bool valid = false;
};
CodePoint decode_utf8_at(std::string_view text, size_t at);

// The text with every byte that is not part of valid UTF-8 as \xNN, every
// control character (C0, DEL, C1) and every invisible format character
// (direction marks and overrides, zero-width characters, line and paragraph
// separators, the soft hyphen, the byte-order mark) as \xNN or \uNNNN, and a
// backslash as \\, so that an escape cannot be faked either. Past limit bytes
// of the text, "…" ends it.
std::string visible_text(std::string_view text, size_t limit = std::string_view::npos);

// The columns a UTF-8 text takes on a terminal: one per code point, none for
// combining marks and zero-width characters, two for East Asian wide ones.
int display_width(std::string_view text);
