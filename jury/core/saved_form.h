// How a text file was saved, as the judging programs do not see it: they
// read bytes up to CR, so a UTF-8 byte-order mark is three characters of the
// first line, UTF-16 (Notepad's "Unicode") is text with a 0 byte beside every
// character, and LF alone is an ordinary character. The scan names the form
// so that a note can say what happened; the repair makes the exact byte text
// the jury asked for, or nothing.
//
// Both work on blocks as they come, so that a file of any size is looked at
// and converted without holding it: the scan goes over the file once, and its
// result decides the repair, which goes over it a second time. Neither ever
// changes what a checker would decide on the bytes it is given: the repair
// only writes a copy, and only when the conversion is exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TextForm {
    bytes,     // one byte a character, as the judging programs read it
    utf8_bom,  // the bytes EF BB BF first, then the text
    utf16_le,  // two bytes a code unit, the low one first
    utf16_be,
};

struct SavedForm {
    TextForm form = TextForm::bytes;
    bool utf16_bom = false;      // UTF-16 with its mark FF FE or FE FF; without one it was found by the 0 bytes
    bool lone_line_feed = false;  // an LF without a CR before it, among bytes or, for UTF-16, among code units
    // UTF-16 only: every code unit after the mark is below 128, and the
    // length is whole units; then, and only then, the text converts to bytes
    // exactly.
    bool ascii_only = true;
    bool whole_units = true;
    char32_t first_non_ascii = 0;     // not ascii_only: the first such code unit
    uint64_t first_non_ascii_at = 0;  // and its place among the characters after the mark, from 1
    bool converts_exactly() const { return ascii_only && whole_units; }
};

class SavedFormScan {
public:
    void add(std::string_view block);
    SavedForm result() const;

private:
    // One way of reading the code units: the line ends and what is ASCII.
    struct Units {
        bool previous_carriage_return = false;
        bool lone_line_feed = false;
        bool ascii_only = true;
        char32_t first_non_ascii = 0;
        uint64_t first_non_ascii_at = 0;
        void add(char32_t unit, uint64_t position);
    };
    bool may_be_utf16() const;
    uint64_t size_ = 0;
    unsigned char first_[3] = {};
    bool zero_at_even_ = true, zero_at_odd_ = true, some_not_zero_ = false;
    int pending_ = -1;  // the first byte of a code unit whose second is still to come
    Units bytes_, little_endian_, big_endian_;
};

// What the jury asked to be repaired.
struct RepairChoice {
    bool bom = false;    // drop a leading UTF-8 BOM
    bool utf16 = false;  // UTF-16 text of ASCII characters only as one byte each
    bool crlf = false;   // every lone LF made CR LF
    bool any() const { return bom || utf16 || crlf; }
};

// What will be done to a file of this form: each conversion only where it
// is exact. Line ends are made CR LF only in byte text: CR LF bytes in the
// middle of UTF-16 would break its code units.
struct RepairPlan {
    bool drop_bom = false;
    bool from_utf16 = false;
    bool to_crlf = false;
    bool changes() const { return drop_bom || from_utf16 || to_crlf; }
};
RepairPlan plan_repair(const SavedForm& form, RepairChoice choice);

// Turns the blocks of the file, in order, into the repaired text.
class TextRepair {
public:
    TextRepair(const SavedForm& form, RepairPlan plan) : form_(form), plan_(plan) {}
    void add(std::string_view block, std::string& out);

private:
    void put(char byte, std::string& out);
    void add_bytes(std::string_view block, std::string& out);
    SavedForm form_;
    RepairPlan plan_;
    uint64_t seen_ = 0;  // bytes of the file so far
    int pending_ = -1;
    bool previous_carriage_return_ = false;
};

// The whole repair of bytes held at once.
std::string repaired_text(std::string_view bytes, const SavedForm& form, RepairPlan plan);

// The form's name for a note: "UTF-16 (LE, з BOM)".
std::string utf16_name(const SavedForm& form);

// The lines of a text, as a person counts them in an editor (a line ends at
// CR LF, at CR or LF alone, at a byte 26 or at the end), that end in a blank
// or a tab: the judging programs count every byte up to CR, so "1.414 " is
// not "1.414". Lines are numbered from 1; only the first lines_looked_at are
// looked at.
class LineEndBlanks {
public:
    explicit LineEndBlanks(uint64_t lines_looked_at) : lines_looked_at_(lines_looked_at) {}
    void add(std::string_view block);
    void finish();  // the end of the text ends its last line
    const std::vector<uint64_t>& lines() const { return lines_; }

private:
    void end_line();
    uint64_t lines_looked_at_;
    uint64_t line_ = 1;
    char last_ = '\0';  // the byte before, in this line
    bool after_carriage_return_ = false;
    bool ended_ = false;  // a byte 26 was met: nothing after it is text
    std::vector<uint64_t> lines_;
};
