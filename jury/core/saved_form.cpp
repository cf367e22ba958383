// The scan reads every byte three ways at once (as bytes, as UTF-16 with the
// low byte first, and with the high byte first), since which of them the file
// is may only be known at its end: UTF-16 without a mark is known by a 0 in
// every other byte. Once the file cannot be UTF-16 (no mark, and bytes that
// are not 0 at both even and odd places, which most files show in their
// first bytes) only its lone LFs are looked for, a block at a time; the first
// three bytes are always looked at one by one, for the marks.
#include "saved_form.h"

#include <algorithm>

namespace {

constexpr char32_t carriage_return = 0x0D;
constexpr char32_t line_feed = 0x0A;

bool is_utf16(TextForm form) { return form == TextForm::utf16_le || form == TextForm::utf16_be; }

}  // namespace

void SavedFormScan::Units::add(char32_t unit, uint64_t position) {
    if (unit == line_feed && !previous_carriage_return) lone_line_feed = true;
    previous_carriage_return = unit == carriage_return;
    if (unit >= 0x80 && ascii_only) {
        ascii_only = false;
        first_non_ascii = unit;
        first_non_ascii_at = position;
    }
}

bool SavedFormScan::may_be_utf16() const {
    return size_ < 3 || (first_[0] == 0xFF && first_[1] == 0xFE) || (first_[0] == 0xFE && first_[1] == 0xFF) ||
           zero_at_even_ || zero_at_odd_;
}

void SavedFormScan::add(std::string_view block) {
    size_t k = 0;
    for (; k < block.size() && may_be_utf16(); ++k) {
        const auto byte = static_cast<unsigned char>(block[k]);
        const uint64_t at = size_++;
        if (at < 3) first_[at] = byte;
        if (byte != 0) {
            some_not_zero_ = true;
            (at % 2 == 0 ? zero_at_even_ : zero_at_odd_) = false;
        }
        bytes_.add(byte == line_feed || byte == carriage_return ? byte : 0, at + 1);
        if (pending_ < 0) {
            pending_ = byte;
            continue;
        }
        const uint64_t unit_index = at / 2;
        const char32_t little = static_cast<char32_t>(pending_) | static_cast<char32_t>(byte) << 8;
        const char32_t big = static_cast<char32_t>(pending_) << 8 | byte;
        pending_ = -1;
        // A mark is not a character of the text: places count after it.
        const bool little_marked = first_[0] == 0xFF && first_[1] == 0xFE;
        const bool big_marked = first_[0] == 0xFE && first_[1] == 0xFF;
        if (!(unit_index == 0 && little_marked)) little_endian_.add(little, unit_index + (little_marked ? 0 : 1));
        if (!(unit_index == 0 && big_marked)) big_endian_.add(big, unit_index + (big_marked ? 0 : 1));
    }
    if (k == block.size()) return;
    const std::string_view rest = block.substr(k);
    if (!bytes_.lone_line_feed) {
        for (size_t at = rest.find('\n'); at != std::string_view::npos; at = rest.find('\n', at + 1)) {
            if (!(at == 0 ? bytes_.previous_carriage_return : rest[at - 1] == '\r')) {
                bytes_.lone_line_feed = true;
                break;
            }
        }
    }
    bytes_.previous_carriage_return = rest.back() == '\r';
    size_ += rest.size();
}

SavedForm SavedFormScan::result() const {
    SavedForm form;
    const Units* units = &bytes_;
    if (size_ >= 2 && first_[0] == 0xFF && first_[1] == 0xFE) {
        form.form = TextForm::utf16_le;
        form.utf16_bom = true;
    } else if (size_ >= 2 && first_[0] == 0xFE && first_[1] == 0xFF) {
        form.form = TextForm::utf16_be;
        form.utf16_bom = true;
    } else if (size_ >= 3 && first_[0] == 0xEF && first_[1] == 0xBB && first_[2] == 0xBF) {
        form.form = TextForm::utf8_bom;
    } else if (size_ >= 2 && size_ % 2 == 0 && some_not_zero_ && zero_at_odd_) {
        form.form = TextForm::utf16_le;
    } else if (size_ >= 2 && size_ % 2 == 0 && some_not_zero_ && zero_at_even_) {
        form.form = TextForm::utf16_be;
    }
    if (form.form == TextForm::utf16_le) units = &little_endian_;
    if (form.form == TextForm::utf16_be) units = &big_endian_;
    form.lone_line_feed = units->lone_line_feed;
    if (is_utf16(form.form)) {
        form.whole_units = size_ % 2 == 0;
        form.ascii_only = units->ascii_only;
        form.first_non_ascii = units->first_non_ascii;
        form.first_non_ascii_at = units->first_non_ascii_at;
    }
    return form;
}

RepairPlan plan_repair(const SavedForm& form, RepairChoice choice) {
    RepairPlan plan;
    plan.drop_bom = choice.bom && form.form == TextForm::utf8_bom;
    plan.from_utf16 = choice.utf16 && is_utf16(form.form) && form.converts_exactly();
    const bool byte_text = !is_utf16(form.form) || plan.from_utf16;
    plan.to_crlf = choice.crlf && byte_text && form.lone_line_feed;
    return plan;
}

void TextRepair::put(char byte, std::string& out) {
    if (plan_.to_crlf && byte == '\n' && !previous_carriage_return_) out += '\r';
    out += byte;
    previous_carriage_return_ = byte == '\r';
}

void TextRepair::add(std::string_view block, std::string& out) {
    if (!plan_.from_utf16) return add_bytes(block, out);
    for (char c : block) {
        const uint64_t at = seen_++;
        if (plan_.drop_bom && at < 3) continue;
        if (form_.utf16_bom && at < 2) continue;
        const auto byte = static_cast<unsigned char>(c);
        if (pending_ < 0) {
            pending_ = byte;
            continue;
        }
        // Every unit is below 128 (the plan was made so): its low byte is it.
        put(static_cast<char>(form_.form == TextForm::utf16_le ? pending_ : byte), out);
        pending_ = -1;
    }
}

// Byte text a block at a time: the BOM left out, a CR put before each lone LF.
void TextRepair::add_bytes(std::string_view block, std::string& out) {
    const size_t skipped = plan_.drop_bom && seen_ < 3 ? std::min<size_t>(block.size(), 3 - seen_) : 0;
    seen_ += block.size();
    const std::string_view rest = block.substr(skipped);
    if (rest.empty()) return;
    size_t start = 0;
    if (plan_.to_crlf) {
        for (size_t at = rest.find('\n'); at != std::string_view::npos; at = rest.find('\n', at + 1)) {
            if (at == 0 ? previous_carriage_return_ : rest[at - 1] == '\r') continue;
            out.append(rest.substr(start, at - start));
            out += '\r';
            start = at;
        }
    }
    out.append(rest.substr(start));
    previous_carriage_return_ = rest.back() == '\r';
}

std::string repaired_text(std::string_view bytes, const SavedForm& form, RepairPlan plan) {
    std::string text;
    text.reserve(bytes.size() + (plan.to_crlf ? bytes.size() / 16 : 0));
    TextRepair repair(form, plan);
    repair.add(bytes, text);
    return text;
}

std::string utf16_name(const SavedForm& form) {
    return std::string("UTF-16 (") + (form.form == TextForm::utf16_le ? "LE" : "BE") +
           (form.utf16_bom ? ", з BOM)" : ", без BOM)");
}


void LineEndBlanks::end_line() {
    if ((last_ == ' ' || last_ == '\t') && line_ <= lines_looked_at_) {
        lines_.push_back(line_);
    }
    ++line_;
    last_ = '\0';
}

void LineEndBlanks::add(std::string_view block) {
    for (size_t at = 0; at < block.size() && !ended_ && line_ <= lines_looked_at_;) {
        const size_t end = block.find_first_of("\r\n\x1a", at);
        if (end == std::string_view::npos) {
            last_ = block.back();
            after_carriage_return_ = false;
            return;
        }
        if (end > at) last_ = block[end - 1];
        const char byte = block[end];
        if (byte == '\n' && after_carriage_return_ && end == at) {
            after_carriage_return_ = false;  // the LF of a CR LF the last block ended in
        } else if (byte == '\x1a') {
            end_line();
            ended_ = true;
        } else {
            end_line();
            after_carriage_return_ = byte == '\r';
            if (byte == '\r' && end + 1 < block.size() && block[end + 1] == '\n') {
                after_carriage_return_ = false;
                at = end + 2;
                continue;
            }
        }
        at = end + 1;
    }
}

void LineEndBlanks::finish() {
    if (!ended_ && last_ != '\0') end_line();
    ended_ = true;
}
