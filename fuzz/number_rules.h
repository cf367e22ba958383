// The number conversion written out a second time, straight from its rules,
// for the fuzz targets to hold the layer's `convert_number`, `parse_integer`
// and `read_integer` against. It is kept deliberately naive: 64-bit
// arithmetic, the rules in the order they are stated, no shared code with
// the layer.
#pragma once

#include <cstdint>
#include <string>

struct RuleConversion {
    int32_t value;     // 0 when the conversion failed
    int error_at;      // 0, or the 1-based position where it failed
};

inline RuleConversion convert_by_rules(const std::string& run) {
    const int length = static_cast<int>(run.size());
    const RuleConversion ran_out{0, length + 1};
    // An empty run fails.
    if (length == 0) return ran_out;
    int at = 0;
    bool negative = false;
    // A first "+" or "-" is the sign, and something must follow it.
    if (run[0] == '+' || run[0] == '-') {
        negative = run[0] == '-';
        ++at;
        if (at == length) return ran_out;
    }
    if (run[at] == '$') {
        // Hexadecimal: each digit shifts a 32-bit pattern left by four bits;
        // a digit that would push a set bit out of 32 bits fails.
        ++at;
        if (at == length) return ran_out;
        uint64_t pattern = 0;
        for (; at < length; ++at) {
            char c = run[at];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (digit < 0) return RuleConversion{0, at + 1};
            pattern = pattern * 16 + static_cast<uint64_t>(digit);
            if (pattern > 0xFFFFFFFFull) return RuleConversion{0, at + 1};
        }
        // The pattern read as a two's complement 32-bit number, then negated
        // modulo 2^32 for a "-".
        int64_t signed_value = pattern >= 0x80000000ull ? static_cast<int64_t>(pattern) - 0x100000000ll
                                                        : static_cast<int64_t>(pattern);
        if (negative) signed_value = -signed_value;
        if (signed_value == 0x80000000ll) signed_value = -0x80000000ll;
        return RuleConversion{static_cast<int32_t>(signed_value), 0};
    }
    // Decimal: a value so far with any of its top four bits set (2^28 or
    // more) fails at the next digit; the final signed value must fit 32 bits.
    int64_t value = 0;
    for (; at < length; ++at) {
        char c = run[at];
        if (c < '0' || c > '9') return RuleConversion{0, at + 1};
        if ((value >> 28) != 0) return RuleConversion{0, at + 1};
        value = value * 10 + (c - '0');
    }
    int64_t signed_value = negative ? -value : value;
    if (signed_value < -2147483648ll || signed_value > 2147483647ll) return ran_out;
    return RuleConversion{static_cast<int32_t>(signed_value), 0};
}

// parse_integer's rules: blanks (byte 32 only) are skipped first, and an
// error position counts them.
inline RuleConversion parse_by_rules(const std::string& text) {
    size_t skipped = 0;
    while (skipped < text.size() && text[skipped] == ' ') ++skipped;
    RuleConversion conversion = convert_by_rules(text.substr(skipped));
    if (conversion.error_at != 0) conversion.error_at += static_cast<int>(skipped);
    return conversion;
}
