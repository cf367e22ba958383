// Fuzz target: sequences of the text reader's operations over arbitrary
// bytes.
//
// What must hold: every operation (a token through read_integer or its
// reporting form read_integer_token, read_string, read_char, skip_line,
// skip_to_line_end, the two end tests, a peek, a look at the buffered bytes)
// gives what a plain model of the line rules gives over the same bytes, and
// leaves the reader exactly where the model is: the bytes taken from the
// system minus the ones still buffered equal the model's position. So the
// reader never reads past the bytes it was given, loses none and never
// counts one twice, also where a token, a line end (CR LF) or a string
// straddles the edge of a 128 KB read window.
//
// The input holds: how much filler goes first and what it repeats (so that
// the interesting bytes sit just behind a window edge), the operations, and
// the bytes that follow the filler. The file is a memory file opened through
// the layer by its /proc name.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "number_rules.h"
#include "text_file.h"

namespace {

TextFile reader;
int memory_file = -1;
char memory_file_name[64];

[[noreturn]] void fault(const char* what, size_t offset) {
    std::fprintf(stderr, "text reader: %s (model at byte %zu)\n", what, offset);
    std::abort();
}

// The model's byte loops run over up to 256 KB of filler per input; they
// carry no coverage, which would only slow the fuzzer down and guide it by
// the model instead of by the layer.
#define MODEL_LOOP __attribute__((no_sanitize("coverage"), noinline))

// The line rules over a byte vector.
struct Model {
    std::vector<uint8_t> bytes;
    size_t at = 0;

    MODEL_LOOP bool at_physical_end() const { return at == bytes.size(); }
    MODEL_LOOP int next() const { return at_physical_end() ? -1 : bytes[at]; }
    MODEL_LOOP bool at_file_end() const { return at_physical_end() || bytes[at] == end_of_text; }
    MODEL_LOOP bool at_line_end() const { return at_file_end() || bytes[at] == carriage_return; }

    // Bytes 0-32 but not 26, as before a token.
    MODEL_LOOP void pass_blanks() {
        while (at < bytes.size() && bytes[at] <= ' ' && bytes[at] != end_of_text) ++at;
    }
    // Up to room bytes above 32.
    MODEL_LOOP std::string take_run(size_t room) {
        std::string run;
        while (run.size() < room && at < bytes.size() && bytes[at] > ' ') run += static_cast<char>(bytes[at++]);
        return run;
    }
    // Up to room bytes before the line end.
    MODEL_LOOP std::vector<uint8_t> take_line_part(int room) {
        std::vector<uint8_t> part;
        while (static_cast<int>(part.size()) < room && !at_line_end()) part.push_back(bytes[at++]);
        return part;
    }
    MODEL_LOOP void pass_to_line_end() {
        while (!at_line_end()) ++at;
    }
};

enum Operation : uint8_t {
    token,
    string,
    character,
    line,
    to_line_end,
    file_end_test,
    line_end_test,
    peek,
    look_at_buffer,
    operation_count
};

struct Step {
    Operation operation;
    uint16_t argument;
};

void write_file(const std::vector<uint8_t>& bytes) {
    if (ftruncate(memory_file, 0) != 0) fault("memory file not truncated", 0);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = pwrite(memory_file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written <= 0) fault("memory file not written", done);
        done += static_cast<size_t>(written);
    }
}

// Where the reader stands in the file: what the system handed over so far,
// less what is still buffered.
void check_position(const Model& model) {
    if (reader.mode != FileMode::reading) fault("reader no longer reading", model.at);
    if (reader.position > reader.limit || reader.limit > read_block_size) fault("window bounds broken", model.at);
    off_t handed = lseek(reader.descriptor, 0, SEEK_CUR);
    if (handed < 0 || static_cast<size_t>(handed) > model.bytes.size()) fault("read past the file", model.at);
    size_t standing = static_cast<size_t>(handed) - (reader.limit - reader.position);
    if (standing != model.at) {
        std::fprintf(stderr, "text reader: at byte %zu, the model at %zu\n", standing, model.at);
        std::abort();
    }
}

// A token as read_integer takes it: blanks and line ends skipped (not a 26),
// then up to 32 bytes above 32. A token that fails to convert would stop the
// program with error 106, so such a token is read in the reporting form,
// read_integer_token, which the argument may also choose for any other.
void read_token(Model& model, uint16_t argument) {
    model.pass_blanks();
    const bool found = !model.at_file_end();
    std::string run = model.take_run(longest_integer_token);
    RuleConversion expected = found ? convert_by_rules(run) : RuleConversion{0, 0};
    if (expected.error_at == 0 && (argument & 1) == 0) {
        if (read_integer(reader) != expected.value) fault("read_integer's value", model.at);
        return;
    }
    IntegerToken token = read_integer_token(reader);
    if (token.found != found) fault("read_integer_token's found", model.at);
    if (std::string(reinterpret_cast<const char*>(token.bytes), token.length) != run) {
        fault("read_integer_token's bytes", model.at);
    }
    if (token.conversion.value != expected.value || token.conversion.error_at != expected.error_at) {
        fault("read_integer_token's conversion", model.at);
    }
}

void run_step(Model& model, Step step) {
    switch (step.operation) {
        case token: read_token(model, step.argument); break;
        case string: {
            int capacity = static_cast<int>(step.argument % 300) - 2;
            ShortString got = read_string(reader, capacity);
            size_t start = model.at;
            int room = capacity > short_string_capacity ? short_string_capacity : capacity;
            std::vector<uint8_t> expected = model.take_line_part(room);
            if (got.length != expected.size()) fault("read_string's length", start);
            for (size_t i = 0; i < expected.size(); ++i) {
                if (got.bytes[i] != expected[i]) fault("read_string's bytes", start);
            }
            break;
        }
        case character: {
            int expected = model.at_physical_end() ? end_of_text : model.bytes[model.at++];
            if (read_char(reader) != expected) fault("read_char", model.at);
            break;
        }
        case line:
        case to_line_end: {
            model.pass_to_line_end();
            if (step.operation == line && model.next() == carriage_return) {
                ++model.at;
                if (model.next() == line_feed) ++model.at;
            }
            if (step.operation == line) skip_line(reader);
            else skip_to_line_end(reader);
            break;
        }
        case file_end_test:
            if (at_end_of_file(reader) != model.at_file_end()) fault("at_end_of_file", model.at);
            break;
        case line_end_test:
            if (at_end_of_line(reader) != model.at_line_end()) fault("at_end_of_line", model.at);
            break;
        case peek: {
            int byte = peek_byte(reader);
            if (byte != model.next()) fault("peek_byte", model.at);
            if (byte >= 0 && (step.argument & 1) != 0) {
                consume_byte(reader);
                ++model.at;
            }
            break;
        }
        case look_at_buffer: {
            BufferedBytes window = buffered_bytes(reader);
            if ((window.count == 0) != model.at_physical_end()) fault("an empty window before the end", model.at);
            if (window.count > model.bytes.size() - model.at) fault("a window past the file", model.at);
            if (window.count > 0 && std::memcmp(window.bytes, model.bytes.data() + model.at, window.count) != 0) {
                fault("the buffered bytes", model.at);
            }
            uint32_t taken = (step.argument & 0x8000) != 0 ? window.count : step.argument;
            if (taken > window.count) taken = window.count;
            consume_bytes(reader, taken);
            model.at += taken;
            break;
        }
        case operation_count: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memory_file = memfd_create("text_reader_fuzz", MFD_CLOEXEC);
    if (memory_file < 0) fault("no memory file", 0);
    std::snprintf(memory_file_name, sizeof memory_file_name, "/proc/self/fd/%d", memory_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);

    // Filler: none, or enough to put the following bytes up to 255 bytes
    // before the end of the first or the second read window.
    const int windows = data.ConsumeIntegralInRange<int>(0, 2);
    const size_t short_of_edge = data.ConsumeIntegral<uint8_t>();
    std::vector<uint8_t> pattern = data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(1, 4));
    if (pattern.empty()) pattern.push_back(' ');

    std::vector<Step> steps(data.ConsumeIntegralInRange<size_t>(0, 64));
    for (Step& step : steps) {
        step.operation = static_cast<Operation>(data.ConsumeIntegralInRange<int>(0, operation_count - 1));
        step.argument = data.ConsumeIntegral<uint16_t>();
    }

    Model model;
    if (windows > 0) {
        size_t filler = windows * static_cast<size_t>(read_block_size) - short_of_edge;
        model.bytes.resize(filler);
        // The pattern, then copies of what is there in doubling pieces.
        size_t done = std::min(pattern.size(), filler);
        std::memcpy(model.bytes.data(), pattern.data(), done);
        while (done < filler) {
            size_t piece = std::min(done - done % pattern.size(), filler - done);
            std::memcpy(model.bytes.data() + done, model.bytes.data(), piece);
            done += piece;
        }
    }
    std::vector<uint8_t> rest = data.ConsumeRemainingBytes<uint8_t>();
    model.bytes.insert(model.bytes.end(), rest.begin(), rest.end());
    write_file(model.bytes);

    if (try_open_for_reading(reader, memory_file_name) != 0) fault("memory file not opened", 0);
    check_position(model);
    for (Step step : steps) {
        run_step(model, step);
        check_position(model);
    }
    close_file(reader);
    if (reader.mode != FileMode::closed) fault("reader still open after close_file", model.at);
    return 0;
}
