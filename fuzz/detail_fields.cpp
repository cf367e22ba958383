// Fuzz target: the details checker's cutting of a line into fields.
//
// What must hold: after `close_last_field` (which adds the separator only
// while the line has room below 255 bytes), successive `take_field` calls
// give the pieces of the line before each of its separators, in order, and
// then only empty fields with the line's unclosed tail left as it was; after
// each call the line is what follows the separator just used. Each field
// converts with `parse_integer` as the rules convert it, which is how the
// checker reads its times and detail numbers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "detail_fields.h"
#include "number_rules.h"
#include "text_file.h"

namespace {

[[noreturn]] void fault(const char* what, int take) {
    std::fprintf(stderr, "field cutting: %s at field %d\n", what, take);
    std::abort();
}

std::string text_of(const ShortString& string) {
    return std::string(reinterpret_cast<const char*>(string.bytes), string.length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    uint8_t separator = row_separator;
    switch (data.ConsumeIntegralInRange<int>(0, 2)) {
        case 1: separator = detail_separator; break;
        case 2: separator = data.ConsumeIntegral<uint8_t>(); break;
        default: break;
    }
    const bool closed = data.ConsumeBool();
    const int takes = data.ConsumeIntegralInRange<int>(0, 300);

    // The line as read_string leaves it: at most 255 bytes.
    std::string text = data.ConsumeRemainingBytesAsString();
    if (text.size() > short_string_capacity) text.resize(short_string_capacity);
    ShortString line;
    line.length = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) line.bytes[i] = static_cast<uint8_t>(text[i]);

    if (closed) {
        close_last_field(line, separator);
        if (text.size() < short_string_capacity) text += static_cast<char>(separator);
        if (text_of(line) != text) fault("close_last_field", 0);
    }

    // The model: where the separators stand in the whole line.
    std::vector<size_t> separators;
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<uint8_t>(text[i]) == separator) separators.push_back(i);
    }
    for (int take = 0; take < takes; ++take) {
        ShortString field = take_field(line, separator);
        std::string expected_field;
        std::string expected_rest = separators.empty() ? text : text.substr(separators.back() + 1);
        if (static_cast<size_t>(take) < separators.size()) {
            size_t start = take == 0 ? 0 : separators[take - 1] + 1;
            expected_field = text.substr(start, separators[take] - start);
            expected_rest = text.substr(separators[take] + 1);
        }
        if (text_of(field) != expected_field) fault("take_field's field", take);
        if (text_of(line) != expected_rest) fault("the line left by take_field", take);

        Conversion conversion = parse_integer(field);
        RuleConversion expected = parse_by_rules(expected_field);
        if (conversion.value != expected.value || conversion.error_at != expected.error_at) {
            fault("parse_integer of a field", take);
        }
    }
    return 0;
}
