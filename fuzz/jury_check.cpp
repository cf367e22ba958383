// Fuzz target: the jury tool's checks of the reference files ("SQROOT.DAT",
// "SQROOT.ORI", "DETAILS.ORI").
//
// What must hold, for any bytes in the file and also for a FIFO, a folder or
// nothing in its place:
// - check_reference_file returns (a hang is caught by the run's time limit,
//   an allocation beyond the run's limit fails it) and never changes the file;
// - every problem carries the path it was given and a message of one line
//   of valid UTF-8 without control characters;
// - problems come in the order of the file: lines never go back, and those
//   without a line come last; every line lies within the file's lines as an
//   editor counts them (LF, CR LF and a lone CR each end one);
// - the lines the facts give (the count's, each test's) lie there too, in
//   order, one per test read (an answer's may be missing for the last), and
//   no more tests than the file's counts allow;
// - each DETAILS test's schedule gives each of its n machines a different
//   detail of 1..n;
// - for "SQROOT.ORI", write_reference_answers writes one CR LF line per
//   answer line found, none holding a CR or a 26;
// - the file is found under its name in any case, and never under a name
//   that goes on after it (which is named instead);
// - a file given a BOM has a problem at line 1 that names the BOM; one
//   saved as UTF-16 has one that names UTF-16 and none about lone line ends;
// - the scan of how a file was saved, and its repair, give the same in any
//   blocks as in one; the repair is exact: UTF-16 of ASCII bytes gives back
//   those bytes, a dropped BOM the text after it, and CR LF line ends only
//   add a CR before each lone LF.
//
// The input holds the file's kind and place, the name and form it is saved
// under, the bytes, and optionally a filler put in among them so that what
// follows it sits just before the edge of the 128 KB read window.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "reference_checks.h"
#include "saved_form.h"
#include "saved_names.h"
#include "text_file.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch;

void remove_scratch() {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

// The failing input is kept by the fuzzer; the scratch folder is not needed
// for replaying it.
[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "jury check: %s\n", what.c_str());
    remove_scratch();
    std::abort();
}

// Lines as an editor counts them: one more than the line ends.
__attribute__((no_sanitize("coverage"), noinline)) uint64_t editor_lines(const std::string& bytes) {
    uint64_t lines = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++lines;
        if (bytes[i] == '\r') {
            ++lines;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        }
    }
    return lines;
}

// length bytes of pattern over and over.
__attribute__((no_sanitize("coverage"), noinline)) std::string repeated(const std::string& pattern, size_t length) {
    std::string filler = pattern.substr(0, length);
    filler.reserve(length);
    while (filler.size() < length) filler.append(filler, 0, std::min(filler.size(), length - filler.size()));
    return filler;
}

// One line of valid UTF-8 (no overlong forms, no surrogates) without C0 or
// C1 control characters or DEL.
bool is_clean_line(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) return false;
            ++i;
            continue;
        }
        int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
        if (more < 0 || byte > 0xF4 || i + static_cast<size_t>(more) >= text.size()) return false;
        uint32_t code = byte & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x80 && code <= 0x9F) return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

void check_lines_in_order(const std::vector<uint64_t>& lines, uint64_t last_line, const char* what) {
    uint64_t previous = 1;
    for (uint64_t line : lines) {
        if (line < previous || line > last_line) fault(std::string(what) + ": line " + std::to_string(line));
        previous = line;
    }
}

// The saved form and the repair of bytes fed in blocks of block bytes.
SavedForm scanned_in_blocks(const std::string& bytes, size_t block) {
    SavedFormScan scan;
    for (size_t at = 0; at < bytes.size(); at += block) scan.add(std::string_view(bytes).substr(at, block));
    return scan.result();
}

std::string repaired_in_blocks(const std::string& bytes, const SavedForm& form, RepairPlan plan, size_t block) {
    TextRepair repair(form, plan);
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += block) repair.add(std::string_view(bytes).substr(at, block), text);
    return text;
}

bool same_form(const SavedForm& a, const SavedForm& b) {
    return a.form == b.form && a.utf16_bom == b.utf16_bom && a.lone_line_feed == b.lone_line_feed &&
           a.ascii_only == b.ascii_only && a.whole_units == b.whole_units && a.first_non_ascii == b.first_non_ascii &&
           a.first_non_ascii_at == b.first_non_ascii_at;
}

__attribute__((no_sanitize("coverage"), noinline)) std::string without_carriage_returns_before_line_feeds(
    const std::string& text) {
    std::string kept;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) kept += text[i];
    }
    return kept;
}

// The repair's rules, for bytes as written and the text they stand for.
void check_saved_form(const std::string& bytes, const std::string& text, bool bom_added, bool utf16_written,
                      size_t block) {
    const SavedForm form = scanned_in_blocks(bytes, bytes.size() + 1);
    if (!same_form(form, scanned_in_blocks(bytes, block))) fault("the saved form depends on the blocks");
    const RepairChoice all{true, true, true};
    for (RepairChoice choice : {RepairChoice{true, true, false}, all}) {
        const RepairPlan plan = plan_repair(form, choice);
        const std::string whole = repaired_text(bytes, form, plan);
        if (repaired_in_blocks(bytes, form, plan, block) != whole) fault("the repair depends on the blocks");
        if (!choice.crlf && bom_added && whole != text) fault("a BOM not dropped exactly");
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!choice.crlf && utf16_written && ascii && whole != text) fault("UTF-16 of ASCII not made its bytes");
        if (choice.crlf && plan.to_crlf) {
            if (scanned_in_blocks(whole, block).lone_line_feed) fault("a lone LF left by the CR LF repair");
            const std::string before_crlf = repaired_text(bytes, form, plan_repair(form, {true, true, false}));
            if (without_carriage_returns_before_line_feeds(whole) != without_carriage_returns_before_line_feeds(before_crlf)) {
                fault("the CR LF repair changed more than the line ends");
            }
        }
    }
}

std::string read_back(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "jury_check_fuzz.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fault("no scratch folder");
    scratch = pattern;
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data_bytes, size_t size) {
    FuzzedDataProvider data(data_bytes, size);
    static const char* const names[] = {"SQROOT.DAT", "SQROOT.ORI", "DETAILS.ORI", "DETAILS.DAT"};
    const int kind_index = data.ConsumeIntegralInRange<int>(0, 3);
    const auto kind = static_cast<ReferenceKind>(kind_index);
    enum Place { regular_file, fifo, folder, nothing };
    Place place = regular_file;
    switch (data.ConsumeIntegralInRange<int>(0, 15)) {
        case 13: place = fifo; break;
        case 14: place = folder; break;
        case 15: place = nothing; break;
        default: break;
    }
    enum SavedUnder { exact_name, lower_case, mixed_case, longer_name } saved_name = exact_name;
    switch (data.ConsumeIntegralInRange<int>(0, 15)) {
        case 13: saved_name = lower_case; break;
        case 14: saved_name = mixed_case; break;
        case 15: saved_name = longer_name; break;
        default: break;
    }
    enum Encoding { as_given, with_bom, utf16_marked, utf16_unmarked } encoding = as_given;
    switch (data.ConsumeIntegralInRange<int>(0, 15)) {
        case 13: encoding = with_bom; break;
        case 14: encoding = utf16_marked; break;
        case 15: encoding = utf16_unmarked; break;
        default: break;
    }
    const size_t block = data.ConsumeIntegralInRange<size_t>(1, 300);
    const bool padded = data.ConsumeIntegralInRange<int>(0, 7) == 0;
    const size_t short_of_edge = data.ConsumeIntegral<uint8_t>();
    const std::string pattern = data.ConsumeBytesAsString(data.ConsumeIntegralInRange<size_t>(1, 4));
    const size_t filler_at_choice = data.ConsumeIntegral<uint16_t>();
    std::string bytes = data.ConsumeRemainingBytesAsString();
    if (padded && !pattern.empty()) {
        size_t at = filler_at_choice % (bytes.size() + 1);
        size_t wanted = read_block_size - short_of_edge;
        if (wanted > at) {
            bytes.insert(at, repeated(pattern, wanted - at));
        }
    }

    const std::string text = bytes;
    if (encoding == with_bom) bytes.insert(0, "\xef\xbb\xbf");
    if (encoding == utf16_marked || encoding == utf16_unmarked) {
        std::string units = encoding == utf16_marked ? "\xff\xfe" : "";
        for (char c : text) units += std::string{c, '\0'};
        bytes = units;
    }
    if (!padded) check_saved_form(bytes, text, encoding == with_bom, encoding == utf16_marked, block);

    std::string name = names[kind_index];
    if (saved_name == lower_case || saved_name == mixed_case) {
        for (size_t k = 0; k < name.size(); ++k) {
            if (saved_name == lower_case || k % 2 == 1) name[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[k])));
        }
    }
    if (saved_name == longer_name) name += ".txt";
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path(), ignored);
    const fs::path written = scratch / name;
    switch (place) {
        case regular_file: {
            std::ofstream out(written, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) fault("file not written");
            break;
        }
        case fifo:
            if (mkfifo(written.c_str(), 0600) != 0) fault("no FIFO");
            break;
        case folder: fs::create_directory(written); break;
        case nothing: break;
    }

    const SavedName found = find_saved_name(scratch, names[kind_index]);
    if (place == nothing) {
        if (found.found != SavedName::Found::none) fault("a file found where there is none");
    } else if (saved_name == longer_name) {
        if (found.found != SavedName::Found::none) fault("a file taken under a longer name");
        if (found.longer != std::vector<std::string>{name}) fault("a longer name not named");
        return 0;
    } else if (found.found == SavedName::Found::none || found.name != name) {
        fault("a file in another case not taken: " + name);
    }
    const fs::path file = scratch / (found.found == SavedName::Found::none ? std::string(names[kind_index]) : found.name);

    const std::string shown = names[kind_index];
    ReferenceCheck check = check_reference_file(kind, file, shown);

    const uint64_t last_line = place == regular_file ? editor_lines(bytes) : 0;
    bool unlined_seen = false;
    uint64_t previous = 0;
    for (const ReferenceProblem& problem : check.problems) {
        if (problem.path != shown) fault("a problem with another path: " + problem.path);
        if (problem.message.empty() || !is_clean_line(problem.message)) fault("message not a clean line");
        if (problem.line == 0) {
            unlined_seen = true;
            continue;
        }
        if (unlined_seen) fault("a problem with a line after one without");
        if (problem.line < previous) fault("problems out of file order");
        if (problem.line > last_line) {
            fault("problem at line " + std::to_string(problem.line) + " of " + std::to_string(last_line));
        }
        previous = problem.line;
    }

    const ReferenceFacts& facts = check.facts;
    if (place != regular_file) {
        if (facts.read || check.problems.empty()) fault("a file not regular taken as read, or without a problem");
        return 0;
    }
    if (!facts.read) fault("a regular file not read");
    if (read_back(file) != bytes) fault("the file was changed");
    const auto has_problem = [&](uint64_t line, const std::string& part) {
        return std::any_of(check.problems.begin(), check.problems.end(), [&](const ReferenceProblem& problem) {
            return (line == 0 || problem.line == line) && problem.message.find(part) != std::string::npos;
        });
    };
    if (encoding == with_bom && !has_problem(1, "BOM")) fault("a BOM not named");
    if (encoding == utf16_marked) {
        if (!has_problem(1, "UTF-16")) fault("UTF-16 not named");
        for (const char* misnamed : {"самим LF", "самим CR", "не закінчується CR LF"}) {
            if (has_problem(0, misnamed)) fault(std::string("UTF-16 called ") + misnamed);
        }
    }

    switch (kind) {
        case ReferenceKind::sqroot_data:
            if (facts.data_test_lines.size() > facts.data_count) fault("more SQROOT.DAT tests than its count");
            check_lines_in_order(facts.data_test_lines, last_line, "a test's line in SQROOT.DAT");
            break;
        case ReferenceKind::sqroot_reference: {
            // The last test read may have its points and no answer line.
            if (facts.answer_lines.size() > facts.points.size() || facts.answer_lines.size() + 1 < facts.points.size()) {
                fault("answer lines and points disagree");
            }
            if (facts.points.size() > static_cast<size_t>(std::max(facts.reference_count, 0))) {
                fault("more SQROOT.ORI tests than its count");
            }
            check_lines_in_order(facts.answer_lines, last_line, "an answer's line in SQROOT.ORI");
            if (!facts.answer_lines.empty() && facts.answer_lines.front() <= facts.count_line) {
                fault("an answer at or before the count's line");
            }
            std::ostringstream answers;
            std::string failure;
            if (!write_reference_answers(file, answers, failure)) fault("answers not written: " + failure);
            const std::string text = answers.str();
            size_t lines = 0;
            for (size_t start = 0; start < text.size(); ++lines) {
                size_t end = text.find("\r\n", start);
                if (end == std::string::npos) fault("an answer line without CR LF");
                std::string line = text.substr(start, end - start);
                if (line.find('\r') != std::string::npos || line.find('\x1a') != std::string::npos) {
                    fault("an answer line holding a CR or a 26");
                }
                start = end + 2;
            }
            if (lines != facts.answer_lines.size()) fault("answers written and answer lines found disagree");
            break;
        }
        case ReferenceKind::details_data:
            if (facts.details_complete && check.problems.empty() &&
                facts.tables.size() != static_cast<size_t>(facts.details_count)) {
                fault("a DETAILS.DAT without problems whose tables are not its count");
            }
            break;
        case ReferenceKind::details_reference:
            if (facts.details_tests.size() > 65535) fault("more DETAILS tests than a 16-bit count");
            for (const DetailsTestRead& test : facts.details_tests) {
                if (test.detail_count > 50 || test.schedule.size() != test.detail_count) fault("schedule size");
                std::vector<bool> taken(test.detail_count + 1, false);
                for (int detail : test.schedule) {
                    if (detail < 1 || detail > test.detail_count || taken[detail]) fault("schedule not a permutation");
                    taken[detail] = true;
                }
            }
            break;
    }
    // The tables kept, of either DETAILS file: whole, with their rows' lines
    // in file order.
    if (facts.tables.size() > most_tables_kept) fault("more tables kept than the checker judges");
    uint64_t previous_row = 1;
    for (const DetailsTable& table : facts.tables) {
        if (table.detail_count > 50 || table.times.size() != size_t{table.detail_count} * table.detail_count ||
            table.row_lines.size() != table.detail_count) {
            fault("a table not n by n");
        }
        if (table.line < previous_row || table.line > last_line) fault("a table's line out of order");
        check_lines_in_order(table.row_lines, last_line, "a table's row");
        if (!table.row_lines.empty()) previous_row = table.row_lines.back();
    }
    if (facts.count_line > last_line) fault("count line past the file");
    return 0;
}
