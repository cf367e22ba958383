// Square-root lines checked by squaring, in base 10^9.
#include "truncated_root_oracle.h"

#include <vector>

namespace {

using Decimal = std::vector<uint32_t>;  // base 10^9, least significant first, no top zeros
// A chunk below this base fits in 32 bits, even after one is added to it.
constexpr uint64_t chunk_base = 1000000000;

// Cuts nine digits at a time from the right, so "12000000034" becomes {34, 12}. Zero in any length
// becomes the empty vector. The text must hold digits only, since std::stoul throws on a chunk
// that starts with none.
Decimal from_digits(const std::string& digits) {
    Decimal value;
    for (size_t end = digits.size(); end > 0;) {
        const size_t begin = end >= 9 ? end - 9 : 0;
        value.push_back(static_cast<uint32_t>(std::stoul(digits.substr(begin, end - begin))));
        end = begin;
    }
    while (!value.empty() && value.back() == 0) value.pop_back();
    return value;
}

Decimal times(const Decimal& a, const Decimal& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<uint64_t> columns(a.size() + b.size() + 1, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            // No overflow: with every term at its largest the sum is (10^9 - 1)^2 + 2(10^9 - 1) =
            // 10^18 - 1, well within 64 bits.
            const uint64_t value = columns[i + j] + uint64_t{a[i]} * b[j] + carry;
            columns[i + j] = value % chunk_base;
            carry = value / chunk_base;
        }
        for (size_t k = i + b.size(); carry != 0; ++k) {
            const uint64_t value = columns[k] + carry;
            columns[k] = value % chunk_base;
            carry = value / chunk_base;
        }
    }
    Decimal product(columns.begin(), columns.end());
    while (!product.empty() && product.back() == 0) product.pop_back();
    return product;
}

// The carry runs on only through full chunks: {999999999} becomes {0, 1}, and the empty vector,
// zero, becomes {1}.
Decimal plus_one(Decimal value) {
    for (uint32_t& chunk : value) {
        if (++chunk < chunk_base) return value;
        chunk = 0;
    }
    value.push_back(1);
    return value;
}

// -1, 0, 1 as a <, =, > b.
int compare(const Decimal& a, const Decimal& b) {
    // More chunks means a larger number only because neither side has top zeros.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// Empty text passes, which the fraction needs when d is 0; the caller tests the integer part for
// emptiness itself.
bool all_digits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

// The format is checked first, so that from_digits sees only digits. For n = 2, d = 3 and "1.414",
// root is 1414 and radicand 2000000: 1414^2 = 1999396 is not above it and 1415^2 = 2002225 is, so
// the line passes.
std::string check_truncated_root(uint32_t n, uint32_t d, const std::string& line) {
    const size_t point = line.find('.');
    if (point == std::string::npos) return "no point";
    const std::string integer_part = line.substr(0, point);
    const std::string fraction = line.substr(point + 1);
    if (integer_part.empty() || !all_digits(integer_part)) return "integer part is not digits";
    if (integer_part.size() > 1 && integer_part[0] == '0') return "leading zero";
    if (!all_digits(fraction)) return "fraction is not digits";
    if (fraction.size() != d) return "has " + std::to_string(fraction.size()) + " decimal places";

    const Decimal root = from_digits(integer_part + fraction);
    const Decimal radicand = from_digits(std::to_string(n) + std::string(2 * size_t{d}, '0'));
    if (compare(times(root, root), radicand) > 0) return "too large";
    const Decimal next = plus_one(root);
    if (compare(times(next, next), radicand) <= 0) return "too small";
    return "";
}
