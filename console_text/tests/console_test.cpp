// Colour and attribute arithmetic of the console, the code page 1125 bytes
// of the messages, and which bytes act as line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page.h"
#include "console.h"
#include "layer_internal.h"

namespace {

TEST(Console, SetTextColorKeepsTheBackgroundAndSetsBlinkFrom16) {
    const struct {
        uint8_t attribute;
        uint8_t color;
        uint8_t expected;
    } cases[] = {
        {0x07, 14, 0x0E}, {0x17, 14, 0x1E}, {0x07, 20, 0x84}, {0x8F, 4, 0x04},
        {0x70, 31, 0xFF}, {0x3A, 0, 0x30},  {0x07, 255, 0x8F}, {0x07, 16, 0x80},
    };
    for (const auto& c : cases) {
        set_text_attribute(c.attribute);
        set_text_color(c.color);
        EXPECT_EQ(text_attribute, c.expected) << int(c.attribute) << " " << int(c.color);
    }
}

TEST(Console, SetTextAttributeSetsAllEightBits) {
    set_text_attribute(0x9C);
    set_text_attribute(15);
    EXPECT_EQ(text_attribute, 15);
}

TEST(CodePage1125, MessagesAreConvertedAtCompileTime) {
    constexpr ShortString message = cp1125("Тест ");
    static_assert(message.length == 5);
    static_assert(message.bytes[0] == 0x92 && message.bytes[1] == 0xA5 && message.bytes[2] == 0xE1 &&
                  message.bytes[3] == 0xE2 && message.bytes[4] == 0x20);
    constexpr ShortString ukrainian = cp1125("ІіЇїЄєҐґ'");
    const uint8_t expected[] = {0xF6, 0xF7, 0xF8, 0xF9, 0xF4, 0xF5, 0xF2, 0xF3, 0x27};
    ASSERT_EQ(ukrainian.length, sizeof expected);
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(ukrainian.bytes[i], expected[i]);
    // The Latin B of two root_checker messages stays a Latin byte.
    constexpr ShortString latin = cp1125("B тесті ");
    static_assert(latin.bytes[0] == 0x42 && latin.bytes[1] == 0x20 && latin.bytes[2] == 0xE2);
}

TEST(CodePage1125, EveryByteHasADistinctGlyph) {
    for (int a = 1; a < 256; ++a) {
        for (int b = a + 1; b < 256; ++b) {
            EXPECT_NE(code_page::glyph_of_byte[a], code_page::glyph_of_byte[b]) << a << " " << b;
        }
    }
}

// The console is not opened here, so what it shows goes to standard error.
// An LF is a line end only right after a CR, also when the CR ended the
// previous hand-over; bell, backspace and any other LF are shown as glyphs.
TEST(ConsoleLineEnds, OnlyAnLfRightAfterACrEndsALine) {
    const struct {
        std::vector<std::string> hand_overs;  // each starts with a byte other than LF
        std::string shown;
    } cases[] = {
        {{"a\r\n"}, "a\r\n"},
        {{"a\r", "\nb"}, "a\r\nb"},
        {{"a\n"}, "a◙"},
        {{"a\r\n\n"}, "a\r\n◙"},
        {{"a\r", "x\n"}, "a\rx◙"},
        {{"a\r", "\r\n"}, "a\r\r\n"},
        {{"a\x07\x08"}, "a•◘"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        for (const std::string& bytes : c.hand_overs) {
            show_on_console(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        }
        hand_over_held_console_text();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
    }
}

}  // namespace
