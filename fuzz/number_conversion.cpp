// Fuzz target: the layer's number conversion.
//
// What must hold: `convert_number` gives the same value and the same error
// position as the conversion written from the rules (number_rules.h) for
// every run of bytes, and `parse_integer` does the same for every short
// string, its skipped blanks counted in the position.
//
// The input is either taken as the run itself, or read as a recipe for a
// number-like run (sign, "$", leading zeros, a 32- or 64-bit value written
// out in decimal or hexadecimal, then a tail), so that values the fuzzer
// learns from comparisons, and the powers of two where the rules set their
// limits, become digits.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "number_rules.h"
#include "text_file.h"

namespace {

std::string written_out(uint64_t value, bool hexadecimal, bool upper_case) {
    const char* digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    const uint64_t base = hexadecimal ? 16 : 10;
    std::string text;
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

std::string run_from_recipe(FuzzedDataProvider& data) {
    std::string run;
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
        case 1: run += '+'; break;
        case 2: run += '-'; break;
        case 3: run += static_cast<char>(data.ConsumeIntegral<uint8_t>()); break;
        default: break;
    }
    const bool hexadecimal = data.ConsumeBool();
    if (hexadecimal) run += '$';
    run.append(data.ConsumeIntegralInRange<size_t>(0, 3) == 3 ? data.ConsumeIntegralInRange<size_t>(0, 40) : 0, '0');
    uint64_t value = 0;
    switch (data.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: value = data.ConsumeIntegral<uint32_t>(); break;
        case 1: value = data.ConsumeIntegral<uint64_t>(); break;
        default:
            // The rules' limits sit at powers of two (2^28, 2^31, 2^32):
            // a power of two and its neighbours.
            value = (uint64_t{1} << data.ConsumeIntegralInRange<int>(0, 40)) + data.ConsumeIntegralInRange<int>(-16, 16);
            break;
    }
    run += written_out(value, hexadecimal, data.ConsumeBool());
    run += data.ConsumeRandomLengthString(8);
    return run;
}

[[noreturn]] void disagreement(const char* what, const std::string& run, int32_t value, int error_at,
                               const RuleConversion& expected) {
    std::fprintf(stderr, "%s of \"", what);
    for (unsigned char byte : run) {
        if (byte >= 32 && byte < 127) std::fputc(byte, stderr);
        else std::fprintf(stderr, "\\x%02X", byte);
    }
    std::fprintf(stderr, "\": value %d error at %d, the rules give value %d error at %d\n", value, error_at,
                 expected.value, expected.error_at);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    std::string run;
    int blanks = 0;
    if (data.ConsumeBool()) {
        blanks = data.ConsumeIntegralInRange<int>(0, 3);
        run = run_from_recipe(data);
    } else {
        // Callers convert at most 255 bytes; a few more keep every position
        // that fits the 16-bit error position in reach.
        run = data.ConsumeBytesAsString(std::min<size_t>(data.remaining_bytes(), 1000));
    }

    Conversion conversion =
        convert_number(reinterpret_cast<const uint8_t*>(run.data()), static_cast<int>(run.size()));
    RuleConversion expected = convert_by_rules(run);
    if (conversion.value != expected.value || conversion.error_at != expected.error_at) {
        disagreement("convert_number", run, conversion.value, conversion.error_at, expected);
    }

    // The same run as a short string behind some blanks, cut at its room.
    std::string text = std::string(static_cast<size_t>(blanks), ' ') + run;
    if (text.size() > short_string_capacity) text.resize(short_string_capacity);
    ShortString string;
    string.length = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) string.bytes[i] = static_cast<uint8_t>(text[i]);
    conversion = parse_integer(string);
    expected = parse_by_rules(text);
    if (conversion.value != expected.value || conversion.error_at != expected.error_at) {
        disagreement("parse_integer", text, conversion.value, conversion.error_at, expected);
    }
    return 0;
}
