// The short-string operations at their limits: the cuts at 255 bytes and the
// index and count rules that the checkers split lines with.
#include <gtest/gtest.h>

#include <string>

#include "short_string.h"

namespace {

// Drives the short-string operations with indexes, counts and lengths at and past their limits.
// make turns a std::string into a ShortString, the operation under test runs on it, and text_of
// turns the result back by its length, so a wrong length shows as well as a wrong byte. Texts
// given to make must be at most 255 bytes, because the length is stored as a uint8_t. Positions
// count from 1.
ShortString make(const std::string& text) {
    ShortString result{};
    result.length = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) result.bytes[i] = static_cast<uint8_t>(text[i]);
    return result;
}

std::string text_of(const ShortString& string) {
    return std::string(reinterpret_cast<const char*>(string.bytes), string.length);
}

struct SubstringCase {
    std::string string;
    int16_t index;
    int16_t count;
    std::string expected;
};

TEST(ShortString, CopySubstringKeepsToTheString) {
    // An index below 1 counts as 1 and the count is not reduced for it: index -300 with count 2
    // still gives "ab". A count past the end is cut, so index 3 with count 5 gives "c".
    const SubstringCase cases[] = {
        {"abc", 3, 5, "c"},        {"abc", 4, 1, ""},      {"abc", 2, -1, ""},   {"abc", 0, 2, "ab"},
        {"abc", -300, 2, "ab"},    {"abc", 1, 0, ""},      {"abc", 1, 32767, "abc"}, {"", 1, 1, ""},
        {"abc", 2, 1, "b"},        {"abc", 32767, 1, ""},
    };
    for (const SubstringCase& c : cases) {
        EXPECT_EQ(text_of(copy_substring(make(c.string), c.index, c.count)), c.expected)
            << c.string << " from " << c.index << " count " << c.count;
    }
}

TEST(ShortString, DeleteSubstringChangesOnlyWhatItShould) {
    // Unlike in copying, an index below 1 deletes nothing: index 0 with count 2 leaves all six
    // bytes.
    const SubstringCase cases[] = {
        {"abcdef", 1, 0, "abcdef"}, {"abcdef", 1, 300, ""},     {"abcdef", 2, 2, "adef"},
        {"abcdef", 6, 1, "abcde"},  {"abcdef", 7, 1, "abcdef"}, {"abcdef", 0, 2, "abcdef"},
        {"abcdef", 3, -2, "abcdef"}, {"abcdef", 256, 1, "abcdef"}, {"abcdef", 4, 3, "abc"},
    };
    for (const SubstringCase& c : cases) {
        ShortString string = make(c.string);
        delete_substring(string, c.index, c.count);
        EXPECT_EQ(text_of(string), c.expected) << c.string << " from " << c.index << " count " << c.count;
    }
}

TEST(ShortString, FindSubstringGivesTheLeftmostPosition) {
    EXPECT_EQ(find_substring(make(","), make("12,3,4")), 3);
    EXPECT_EQ(find_substring(make(","), make("1234")), 0);
    // An empty pattern counts as not found, not as found at 1.
    EXPECT_EQ(find_substring(make(""), make("1234")), 0);
    EXPECT_EQ(find_substring(make("34"), make("1234")), 3);
    EXPECT_EQ(find_substring(make("12345"), make("1234")), 0);
    EXPECT_EQ(find_substring(make("a"), make("a")), 1);
    // The match sits at the last position a full string has: 254 other bytes, then the blank.
    EXPECT_EQ(find_substring(make(" "), make(std::string(254, 'x') + " ")), 255);
}

TEST(ShortString, ConcatenateCutsAt255Bytes) {
    ShortString joined = concatenate(make(std::string(200, 'a')), make(std::string(100, 'b')));
    EXPECT_EQ(text_of(joined), std::string(200, 'a') + std::string(55, 'b'));
    ShortString full = concatenate(make(std::string(255, 'a')), make(","));
    EXPECT_EQ(text_of(full), std::string(255, 'a'));
    EXPECT_EQ(text_of(concatenate(make("12"), make(","))), "12,");
}

TEST(ShortString, EqualityNeedsLengthAndBytes) {
    EXPECT_TRUE(make("abc") == make("abc"));
    EXPECT_FALSE(make("abc") == make("abd"));
    EXPECT_FALSE(make("ab") == make("abc"));
    EXPECT_TRUE(make("") == make(""));
}

}  // namespace
