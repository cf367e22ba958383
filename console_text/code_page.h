// Code page 1125, the byte encoding of every console message.
//
// One table serves both directions: the console turns each byte into the
// Unicode glyph the jury sees, and `cp1125` turns the UTF-8 message literals
// of the source into code page 1125 bytes once, at compile time, so the
// programs hold and write the very bytes of the code page.
#pragma once

#include <cstdint>

#include "short_string.h"

namespace code_page {

// Glyph of each byte. Positions 1-31 and 127 are the code page's graphic set
// (the console shows them as glyphs so no file byte acts as a control
// character); 0 shows as a blank.
inline constexpr char32_t glyph_of_byte[256] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 0x80-0xAF: А-Я, а-п
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    // 0xB0-0xDF: shades and box drawing
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0-0xEF: р-я
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    // 0xF0-0xFF: the Ukrainian letters and signs
    U'Ё', U'ё', U'Ґ', U'ґ', U'Є', U'є', U'І', U'і', U'Ї', U'ї', U'\u00B7', U'\u221A', U'\u2116', U'\u00A4', U'\u25A0', U'\u00A0',
};

// Reached only in constant evaluation, where calling a non-constexpr function
// makes the build fail: a message holds a character the code page lacks.
void character_missing_from_code_page_1125();

// Code page 1125 byte of a printable character (32 and above), for messages.
consteval uint8_t byte_of_glyph(char32_t glyph) {
    for (int byte = 32; byte < 256; ++byte) {
        if (byte != 127 && glyph_of_byte[byte] == glyph) return static_cast<uint8_t>(byte);
    }
    character_missing_from_code_page_1125();
    return 0;
}

}  // namespace code_page

// A message written in the source as UTF-8, as code page 1125 bytes.
// Precondition: valid UTF-8 of printable characters, at most 255 of them.
consteval ShortString cp1125(const char* utf8) {
    ShortString result{};
    int count = 0;
    for (int i = 0; utf8[i] != 0;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t glyph;
        int size;
        if (lead < 0x80) {
            glyph = lead;
            size = 1;
        } else if (lead < 0xE0) {
            glyph = lead & 0x1F;
            size = 2;
        } else if (lead < 0xF0) {
            glyph = lead & 0x0F;
            size = 3;
        } else {
            glyph = lead & 0x07;
            size = 4;
        }
        for (int k = 1; k < size; ++k) {
            glyph = (glyph << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += size;
        result.bytes[count++] = code_page::byte_of_glyph(glyph);
    }
    result.length = static_cast<uint8_t>(count);
    return result;
}
