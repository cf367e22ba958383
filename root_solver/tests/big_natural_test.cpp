// Tests of the base-4096 operations: the worked examples of the number
// type, the 32767-word limit and memory exhaustion, and differential tests
// of every fast path against the plain transcription, field by field
// (length, capacity and every word of the array), on random and boundary
// operands.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "big_natural.h"
#include "packed_limbs.h"
#include "plain_big_natural.h"

namespace {

using Words = std::vector<uint16_t>;

// A number owned by the test; its array is released at the end of scope.
struct Number {
    BigNatural value{};
    Number() = default;
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
    ~Number() { std::free(value.digits); }
};

// value := digits (least significant first) in an array of capacity words,
// the words above the digits 0, length normalised.
void assign(BigNatural& number, const Words& digits, size_t capacity) {
    std::free(number.digits);
    number.digits = nullptr;
    if (capacity > 0) {
        number.digits = static_cast<uint16_t*>(std::calloc(capacity, sizeof(uint16_t)));
        if (!digits.empty()) std::memcpy(number.digits, digits.data(), digits.size() * sizeof(uint16_t));
    }
    number.capacity = static_cast<uint16_t>(capacity);
    size_t length = digits.size();
    while (length > 0 && digits[length - 1] == 0) --length;
    number.length = static_cast<uint16_t>(length);
}

void assign(BigNatural& number, const Words& digits) { assign(number, digits, digits.size()); }

Words digits_of(const BigNatural& number) { return Words(number.digits, number.digits + number.length); }
Words array_of(const BigNatural& number) { return Words(number.digits, number.digits + number.capacity); }

// The same record: length, capacity and all capacity words.
void expect_same_record(const BigNatural& fast, const BigNatural& reference, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(fast.length, reference.length);
    ASSERT_EQ(fast.capacity, reference.capacity);
    EXPECT_EQ(fast.digits == nullptr, fast.capacity == 0);
    EXPECT_TRUE(array_of(fast) == array_of(reference));
}

// Shapes of operands that stress different carries and borrows.
enum class Shape { random, all_top, sparse, power_of_base, top_one };

Words make_digits(std::mt19937& generator, size_t length, Shape shape) {
    Words digits(length, 0);
    std::uniform_int_distribution<int> digit(0, 4095);
    for (size_t i = 0; i < length; ++i) {
        switch (shape) {
        case Shape::random: digits[i] = static_cast<uint16_t>(digit(generator)); break;
        case Shape::all_top: digits[i] = 4095; break;
        case Shape::sparse: digits[i] = generator() % 13 == 0 ? static_cast<uint16_t>(digit(generator)) : 0; break;
        case Shape::power_of_base: digits[i] = 0; break;
        case Shape::top_one: digits[i] = 4095; break;
        }
    }
    if (length > 0) {
        if (shape == Shape::power_of_base || shape == Shape::top_one) digits[length - 1] = 1;
        if (digits[length - 1] == 0) digits[length - 1] = static_cast<uint16_t>(1 + generator() % 4095);
    }
    return digits;
}

constexpr Shape all_shapes[] = {Shape::random, Shape::all_top, Shape::sparse, Shape::power_of_base, Shape::top_one};

std::string describe(size_t a, size_t b, Shape shape) {
    return "lengths " + std::to_string(a) + ", " + std::to_string(b) + " shape " +
           std::to_string(static_cast<int>(shape));
}

// ---------------------------------------------------------------------------
// The worked examples.

TEST(BigNaturalExamples, SetFromWordUsesOneWordPerDigit) {
    struct Case {
        uint16_t value;
        Words digits;
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {4095, {4095}}, {4096, {0, 1}}, {65535, {4095, 15}}};
    Number number;
    for (const Case& c : cases) {
        set_from_word(number.value, c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(number.value.capacity, c.digits.size());
        EXPECT_EQ(array_of(number.value), c.digits);
        EXPECT_EQ(digits_of(number.value), c.digits);
        EXPECT_EQ(number.value.digits == nullptr, c.value == 0);
    }
}

TEST(BigNaturalExamples, Products) {
    Number a, b, zero, result;
    set_from_word(a.value, 4095);
    multiply(a.value, a.value, result.value);
    EXPECT_EQ(array_of(result.value), (Words{1, 4094}));
    EXPECT_EQ(result.value.length, 2);

    // A zero operand: the array still has the summed lengths, all zero.
    assign(b.value, {7, 8, 9});
    multiply(zero.value, b.value, result.value);
    EXPECT_EQ(result.value.length, 0);
    EXPECT_EQ(array_of(result.value), (Words{0, 0, 0}));
    multiply(b.value, zero.value, result.value);
    EXPECT_EQ(result.value.length, 0);
    EXPECT_EQ(result.value.capacity, 3);

    // The square of a number through the same reference equals the product
    // of two equal numbers.
    Number copy, square;
    assign(a.value, {4095, 17, 4095, 0, 3, 2048, 1});
    assign(copy.value, digits_of(a.value));
    multiply(a.value, a.value, square.value);
    multiply(a.value, copy.value, result.value);
    expect_same_record(square.value, result.value, "square");
}

TEST(BigNaturalExamples, ScalingAboveTheBaseLeavesAWideTopWordThatAddingRepairs) {
    Number number, zero;
    set_from_word(number.value, 4095);
    multiply_by_word(number.value, 65535);
    EXPECT_EQ(number.value.length, 2);
    EXPECT_EQ(array_of(number.value), (Words{1, 65519}));

    Number sum;
    assign(sum.value, {1, 65519});
    add_to(number.value, zero.value);
    EXPECT_EQ(array_of(number.value), (Words{1, 4079, 15}));
    // The wide number as the addend of a shorter target.
    add_to(zero.value, sum.value);
    EXPECT_EQ(array_of(zero.value), (Words{1, 4079, 15}));
}

TEST(BigNaturalExamples, ScalingZeroKeepsAOneWordArray) {
    Number number;
    multiply_by_word(number.value, 10);
    EXPECT_EQ(number.value.length, 0);
    EXPECT_EQ(number.value.capacity, 1);
    EXPECT_EQ(array_of(number.value), (Words{0}));
}

TEST(BigNaturalExamples, AddingAndSubtractingAcrossADigit) {
    Number a, b;
    set_from_word(a.value, 4095);
    set_from_word(b.value, 1);
    add_to(a.value, b.value);
    EXPECT_EQ(a.value.length, 2);
    EXPECT_EQ(array_of(a.value), (Words{0, 1}));

    // In place: the capacity stays 2, the freed top word reads 0.
    subtract_from(a.value, b.value);
    EXPECT_EQ(a.value.length, 1);
    EXPECT_EQ(a.value.capacity, 2);
    EXPECT_EQ(array_of(a.value), (Words{4095, 0}));

    Number equal;
    assign(equal.value, {4095});
    subtract_from(a.value, equal.value);
    EXPECT_EQ(a.value.length, 0);
    EXPECT_EQ(a.value.capacity, 2);

    // Adding a number to itself.
    assign(a.value, {4095, 4095});
    add_to(a.value, a.value);
    EXPECT_EQ(array_of(a.value), (Words{4094, 4095, 1}));
}

TEST(BigNaturalExamples, Comparisons) {
    struct Case {
        Words a, b;
        bool a_at_most_b;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{}, {1}, true},
        {{1}, {}, false},
        {{5, 7}, {5, 7}, true},
        {{6, 7}, {5, 7}, false},  // only the lowest digit differs
        {{4095, 6}, {0, 7}, true},
        {{0, 0, 1}, {4095, 4095}, false},
        {{4095, 4095}, {0, 0, 1}, true},
    };
    Number a, b;
    for (const Case& c : cases) {
        assign(a.value, c.a);
        assign(b.value, c.b);
        EXPECT_EQ(is_at_most(a.value, b.value), c.a_at_most_b) << testing::PrintToString(c.a) << " vs "
                                                              << testing::PrintToString(c.b);
        EXPECT_EQ(plain::is_at_most(a.value, b.value), c.a_at_most_b);
    }
    EXPECT_TRUE(is_at_most(a.value, a.value));
}

// ---------------------------------------------------------------------------
// The 32767-word limit: run-time error 215 before the array is made, and
// results of exactly 32767 words where the limit is just met.

BigNatural filled(size_t length, uint16_t digit) {
    BigNatural number{};
    assign(number, Words(length, digit));
    return number;
}

// The operations on numbers of given lengths, each run in a child process
// by the death tests (which end there, so nothing is released).
void multiply_filled(size_t a_length, size_t b_length) {
    BigNatural a = filled(a_length, 4095);
    BigNatural b = filled(b_length, 1);
    BigNatural result{};
    multiply(a, b, result);
}

void square_filled(size_t length) {
    BigNatural a = filled(length, 4095);
    BigNatural result{};
    multiply(a, a, result);
}

void scale_filled(size_t length) {
    BigNatural a = filled(length, 9);
    multiply_by_word(a, 10);
}

void add_filled(size_t target_length, size_t addend_length) {
    BigNatural target = filled(target_length, 9);
    BigNatural addend = filled(addend_length, 9);
    add_to(target, addend);
}

// remainder = quotient * 12295 + 12294, counted against 12295.
void count_divisors(uint32_t quotient) {
    BigNatural divisor{};
    BigNatural remainder{};
    assign(divisor, {7, 3});
    assign(remainder, {6, 3});
    for (uint32_t done = 0; done < quotient; done += 4096) {
        BigNatural part{};
        plain::copy_to(divisor, part);
        plain::multiply_by_word(part, static_cast<uint16_t>(quotient - done < 4096 ? quotient - done : 4096));
        plain::add_to(remainder, part);
        std::free(part.digits);
    }
    subtract_while_at_most(remainder, divisor);
}

void count_against_zero() {
    BigNatural remainder = filled(5, 3);
    BigNatural zero{};
    subtract_while_at_most(remainder, zero);
}

void count_far_beyond_16_bits() {
    BigNatural remainder = filled(300, 3);
    BigNatural divisor = filled(3, 1);
    subtract_while_at_most(remainder, divisor);
}

TEST(BigNaturalLimits, OversizedResultsStopWithError215) {
    EXPECT_EXIT(multiply_filled(16384, 16384), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(multiply_filled(32766, 2), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(square_filled(16384), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(scale_filled(32767), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(add_filled(32767, 3), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(add_filled(3, 32767), testing::ExitedWithCode(215), "");
}

TEST(BigNaturalLimits, ResultsOfExactly32767WordsAreMade) {
    // (4096^m - 1)(4096^n - 1) = 4096^(m+n) - 4096^m - 4096^n + 1 for m > n:
    // the digits 1, n - 1 zeros, m - n digits 4095, a 4094, n - 1 digits 4095.
    const size_t m = 16384, n = 16383;
    Number a, b, result;
    assign(a.value, Words(m, 4095));
    assign(b.value, Words(n, 4095));
    multiply(a.value, b.value, result.value);
    Words expected(m + n, 4095);
    expected[0] = 1;
    for (size_t i = 1; i < n; ++i) expected[i] = 0;
    expected[m] = 4094;
    EXPECT_EQ(result.value.capacity, 32767);
    EXPECT_TRUE(array_of(result.value) == expected);

    assign(a.value, Words(32766, 4095));
    multiply_by_word(a.value, 4096);
    EXPECT_EQ(a.value.capacity, 32767);
    EXPECT_EQ(a.value.length, 32767);
    EXPECT_EQ(a.value.digits[0], 0);
    EXPECT_EQ(a.value.digits[32766], 4095);

    assign(a.value, Words(32766, 4095));
    assign(b.value, {1});
    add_to(b.value, a.value);
    EXPECT_EQ(b.value.capacity, 32767);
    EXPECT_EQ(b.value.length, 32767);
    EXPECT_EQ(b.value.digits[32766], 1);
}

// The counting loop's 16-bit count: 65535 subtractions are fine, one more
// (or a zero divisor, which never stops) overflows it.
TEST(BigNaturalLimits, CountsAbove65535StopWithError215) {
    // 65535 times the divisor 12295 and 12294 more.
    Number remainder, reference, divisor, rest;
    assign(divisor.value, {7, 3});
    assign(rest.value, {6, 3});
    plain::copy_to(divisor.value, remainder.value);
    plain::multiply_by_word(remainder.value, 65535);
    plain::add_to(remainder.value, rest.value);
    assign(reference.value, digits_of(remainder.value), remainder.value.capacity);
    EXPECT_EQ(subtract_while_at_most(remainder.value, divisor.value), 65535);
    EXPECT_EQ(plain::subtract_while_at_most(reference.value, divisor.value), 65535);
    expect_same_record(remainder.value, reference.value, "count 65535");

    EXPECT_EXIT(count_divisors(65536), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(count_against_zero(), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(count_far_beyond_16_bits(), testing::ExitedWithCode(215), "");
}

// digit_count digits of a remainder of remainder_length digits 4095 (the
// lowest lowered by 1 when asked) against 32767 digits 4095.
void digits_under_longest_divisor(size_t remainder_length, bool lower_lowest_digit, uint16_t digit_count) {
    BigNatural divisor = filled(32767, 4095);
    BigNatural remainder = filled(remainder_length, 4095);
    if (lower_lowest_digit) remainder.digits[0] = 4094;
    uint8_t digits[4];
    extract_decimal_digits(remainder, divisor, digit_count, digits);
}

// With a divisor of 32767 digits the remainder may reach 32767 digits, and
// the next scaling by 10 is then refused.
// digits / divisor rounded up, for a small divisor.
Words ceiling_quotient(const Words& digits, uint32_t divisor) {
    Words quotient(digits.size(), 0);
    uint32_t rest = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        const uint32_t value = rest * 4096 + digits[i];
        quotient[i] = static_cast<uint16_t>(value / divisor);
        rest = value % divisor;
    }
    if (rest != 0) {
        for (uint16_t& digit : quotient) {
            if (++digit < 4096) break;
            digit = 0;
        }
    }
    return quotient;
}

// y = 4096^32767 - 1 and r = ceil(y / 10^4): 10 r has 32767 digits, while
// 10^4 r - y is below 10^4.
void digits_returning_below_the_limit() {
    BigNatural divisor = filled(32767, 4095);
    BigNatural remainder{};
    assign(remainder, ceiling_quotient(Words(32767, 4095), 10000));
    uint8_t digits[5];
    extract_decimal_digits(remainder, divisor, 5, digits);
}

TEST(BigNaturalLimits, DigitStepsOnThe32767DigitDivisorTestEveryScaling) {
    Number divisor, remainder, reference;
    uint8_t digits[4] = {};
    uint8_t reference_digits[4] = {};
    assign(divisor.value, Words(32767, 4095));
    // 4096^32766 - 1: ten times it is still below the divisor, so the first
    // digit is 0 and leaves a remainder of 32767 digits.
    assign(remainder.value, Words(32766, 4095));
    assign(reference.value, Words(32766, 4095));
    extract_decimal_digits(remainder.value, divisor.value, 1, digits);
    plain::extract_decimal_digits(reference.value, divisor.value, 1, reference_digits);
    EXPECT_EQ(digits[0], reference_digits[0]);
    expect_same_record(remainder.value, reference.value, "one digit");

    EXPECT_EXIT(digits_under_longest_divisor(32766, false, 2), testing::ExitedWithCode(215), "");
    EXPECT_EXIT(digits_under_longest_divisor(32767, true, 1), testing::ExitedWithCode(215), "");
    // A remainder that reaches 32767 digits after one step and is short
    // again after four: only a test at every step finds it.
    EXPECT_EXIT(digits_returning_below_the_limit(), testing::ExitedWithCode(215), "");

    // A short remainder under the same divisor takes its digits one by one.
    assign(remainder.value, {1});
    assign(reference.value, {1});
    extract_decimal_digits(remainder.value, divisor.value, 4, digits);
    plain::extract_decimal_digits(reference.value, divisor.value, 4, reference_digits);
    EXPECT_EQ(std::memcmp(digits, reference_digits, 4), 0);
    expect_same_record(remainder.value, reference.value, "four digits");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_limits_apply = false;  // the sanitizer reserves memory of its own
#else
constexpr bool memory_limits_apply = true;
#endif

// Address space in use now, in bytes.
size_t address_space_in_use() {
    FILE* status = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (status != nullptr) {
        if (std::fscanf(status, "%lu", &pages) != 1) pages = 0;
        std::fclose(status);
    }
    return pages * 4096;
}

// Copies of a 32000-digit number under a 32 MiB limit on further address
// space: 4096 arrays of 64000 bytes need far more.
void copy_until_memory_runs_out() {
    static BigNatural numbers[4096];
    BigNatural source = filled(32000, 7);
    const size_t limit = address_space_in_use() + (size_t{32} << 20);
    const rlimit space = {limit, limit};
    setrlimit(RLIMIT_AS, &space);
    for (BigNatural& number : numbers) copy_to(source, number);
}

TEST(BigNaturalLimits, ExhaustedMemoryStopsWithError203) {
    if (!memory_limits_apply) GTEST_SKIP() << "address-space limits do not apply under the sanitizer";
    EXPECT_EXIT(copy_until_memory_runs_out(), testing::ExitedWithCode(203), "");
}

// ---------------------------------------------------------------------------
// Differential tests: the fast operations against the plain transcription.

TEST(BigNaturalAgainstPlain, Products) {
    // Around the packing (4 digits a limb) and the split (32 limbs), balanced
    // and far apart.
    const std::pair<size_t, size_t> lengths[] = {
        {0, 0},     {0, 6},     {1, 1},      {3, 5},      {4, 4},      {5, 8},     {127, 128},
        {128, 128}, {129, 257}, {255, 256},  {600, 90},   {90, 600},   {2000, 130}, {1500, 1500},
        {1501, 1499}, {4097, 3001}, {5000, 1}, {40, 3000},
    };
    std::mt19937 generator(4096);
    for (const auto& [a_length, b_length] : lengths) {
        for (Shape shape : all_shapes) {
            Number a, b, fast, reference;
            assign(a.value, make_digits(generator, a_length, shape));
            assign(b.value, make_digits(generator, b_length, Shape::random));
            // Old arrays of any size are released and replaced.
            assign(fast.value, {1, 2, 3}, 9);
            multiply(a.value, b.value, fast.value);
            plain::multiply(a.value, b.value, reference.value);
            expect_same_record(fast.value, reference.value, describe(a_length, b_length, shape));
            multiply(a.value, a.value, fast.value);
            plain::multiply(a.value, a.value, reference.value);
            expect_same_record(fast.value, reference.value, "square, " + describe(a_length, a_length, shape));
        }
    }
}

// The split products against the column products, on limbs up to 2^48 - 1
// and at sizes where the plain loops would be slow.
TEST(BigNaturalAgainstPlain, SplitProductsEqualColumnProducts) {
    const std::pair<uint32_t, uint32_t> lengths[] = {
        {31, 31}, {32, 32}, {33, 32}, {64, 33}, {65, 64}, {100, 50}, {101, 50},
        {1000, 999}, {2048, 2048}, {4096, 4095}, {8000, 100}, {5000, 2600}, {3000, 1400},
    };
    std::mt19937_64 generator(48);
    std::vector<uint64_t> a, b, split(2 * max_packed_limbs), columns(2 * max_packed_limbs);
    for (const auto& [a_count, b_count] : lengths) {
        for (int style = 0; style < 2; ++style) {
            a.assign(a_count, limb_mask);
            b.assign(b_count, limb_mask);
            if (style == 1) {
                for (uint64_t& limb : a) limb = generator() & limb_mask;
                for (uint64_t& limb : b) limb = generator() & limb_mask;
            }
            SCOPED_TRACE(std::to_string(a_count) + " x " + std::to_string(b_count) + " style " +
                         std::to_string(style));
            multiply_packed(a.data(), a_count, b.data(), b_count, split.data());
            multiply_limbs(a.data(), a_count, b.data(), b_count, columns.data());
            EXPECT_TRUE(std::equal(split.begin(), split.begin() + a_count + b_count, columns.begin()));
            square_packed(a.data(), a_count, split.data());
            multiply_limbs(a.data(), a_count, a.data(), a_count, columns.data());
            EXPECT_TRUE(std::equal(split.begin(), split.begin() + 2 * a_count, columns.begin()));
            square_limbs(a.data(), a_count, split.data());
            EXPECT_TRUE(std::equal(split.begin(), split.begin() + 2 * a_count, columns.begin()));
        }
    }
}

TEST(BigNaturalAgainstPlain, ScalingAddingSubtractingCopyingComparing) {
    const uint16_t factors[] = {0, 1, 2, 10, 4095, 4096, 4097, 65535, 40000};
    const size_t lengths[] = {0, 1, 2, 7, 64, 333};
    std::mt19937 generator(12);
    for (size_t length : lengths) {
        for (Shape shape : all_shapes) {
            const Words digits = make_digits(generator, length, shape);
            for (uint16_t factor : factors) {
                Number fast, reference;
                assign(fast.value, digits, length + 2);
                assign(reference.value, digits, length + 2);
                multiply_by_word(fast.value, factor);
                plain::multiply_by_word(reference.value, factor);
                expect_same_record(fast.value, reference.value,
                                   "scaled by " + std::to_string(factor) + ", " + describe(length, 0, shape));

                // A wide top word (factor above 4096) in either operand of
                // the sum, and the sum of the number with itself.
                for (size_t other_length : lengths) {
                    Number other, fast_sum, reference_sum;
                    assign(other.value, make_digits(generator, other_length, Shape::random));
                    assign(fast_sum.value, digits_of(other.value));
                    assign(reference_sum.value, digits_of(other.value));
                    add_to(fast_sum.value, fast.value);
                    plain::add_to(reference_sum.value, reference.value);
                    expect_same_record(fast_sum.value, reference_sum.value, "wide addend");
                    Number wide_target, wide_reference;
                    assign(wide_target.value, digits_of(fast.value));
                    assign(wide_reference.value, digits_of(fast.value));
                    add_to(wide_target.value, other.value);
                    plain::add_to(wide_reference.value, other.value);
                    expect_same_record(wide_target.value, wide_reference.value, "wide target");
                }
                add_to(fast.value, fast.value);
                plain::add_to(reference.value, reference.value);
                expect_same_record(fast.value, reference.value, "doubled");

                // A copy, then subtracting and comparing against it.
                Number fast_copy, reference_copy;
                assign(fast_copy.value, {5}, 4);
                copy_to(fast.value, fast_copy.value);
                plain::copy_to(reference.value, reference_copy.value);
                expect_same_record(fast_copy.value, reference_copy.value, "copy");
                Number smaller;
                assign(smaller.value, make_digits(generator, fast.value.length / 2, Shape::random));
                EXPECT_EQ(is_at_most(smaller.value, fast.value), plain::is_at_most(smaller.value, fast.value));
                EXPECT_EQ(is_at_most(fast.value, smaller.value), plain::is_at_most(fast.value, smaller.value));
                EXPECT_TRUE(is_at_most(fast_copy.value, fast.value));
                subtract_from(fast.value, smaller.value);
                plain::subtract_from(reference.value, smaller.value);
                expect_same_record(fast.value, reference.value, "less a smaller number");
                EXPECT_EQ(is_at_most(fast_copy.value, fast.value), plain::is_at_most(fast_copy.value, fast.value));
                subtract_from(fast.value, fast.value);
                plain::subtract_from(reference.value, reference.value);
                expect_same_record(fast.value, reference.value, "less itself");
            }
        }
    }
    // A borrow through every digit.
    Number fast, reference, one;
    assign(fast.value, make_digits(generator, 50, Shape::power_of_base));
    assign(reference.value, digits_of(fast.value));
    assign(one.value, {1});
    subtract_from(fast.value, one.value);
    plain::subtract_from(reference.value, one.value);
    expect_same_record(fast.value, reference.value, "borrow chain");
}

// A divisor of each shape and length (bit lengths around 64 take the exact
// path or the estimate), remainders at and near the extremes.
struct DivisorCase {
    Words divisor;
    std::string name;
};

std::vector<DivisorCase> divisor_cases() {
    std::vector<DivisorCase> cases;
    std::mt19937 generator(64);
    const size_t lengths[] = {1, 2, 5, 6, 7, 11, 40, 400, 3000};
    for (size_t length : lengths) {
        for (Shape shape : all_shapes) {
            cases.push_back({make_digits(generator, length, shape), describe(length, 0, shape)});
        }
    }
    // 2^k for k from 60 to 70, and 2^k - 1.
    for (int k = 60; k <= 70; ++k) {
        Words power((k / 12) + 1, 0);
        power[k / 12] = static_cast<uint16_t>(1u << (k % 12));
        cases.push_back({power, "2^" + std::to_string(k)});
        Words below(k / 12 + 1, 4095);
        below[k / 12] = static_cast<uint16_t>((1u << (k % 12)) - 1);
        if (below.back() == 0) below.pop_back();
        cases.push_back({below, "2^" + std::to_string(k) + " - 1"});
    }
    return cases;
}

// The remainder r < y chosen by style: 0, 1, y - 1, random.
Words remainder_below(std::mt19937& generator, const BigNatural& divisor, int style) {
    Words digits;
    if (style == 1) digits = {1};
    if (style == 2) {
        BigNatural below{};
        plain::copy_to(divisor, below);
        BigNatural one{};
        plain::set_from_word(one, 1);
        plain::subtract_from(below, one);
        digits = digits_of(below);
        std::free(below.digits);
        std::free(one.digits);
    }
    if (style == 3) {
        digits = make_digits(generator, divisor.length, Shape::random);
        digits.back() = static_cast<uint16_t>(generator() % divisor.digits[divisor.length - 1]);
    }
    while (!digits.empty() && digits.back() == 0) digits.pop_back();
    return digits;
}

TEST(BigNaturalAgainstPlain, DecimalDigits) {
    const uint16_t counts[] = {0, 1, 2, 17, 18, 19, 20, 36, 37, 60};
    std::mt19937 generator(10);
    for (const DivisorCase& divisor_case : divisor_cases()) {
        Number divisor;
        assign(divisor.value, divisor_case.divisor);
        for (int style = 0; style < 4; ++style) {
            const Words start = remainder_below(generator, divisor.value, style);
            Number check;
            assign(check.value, start);
            if (plain::is_at_most(divisor.value, check.value)) continue;  // 1 is not below a divisor of 1
            for (uint16_t count : counts) {
                Number fast, reference;
                assign(fast.value, start, start.size() + 3);
                assign(reference.value, start, start.size() + 3);
                std::vector<uint8_t> digits(count + 1, 99), reference_digits(count + 1, 99);
                extract_decimal_digits(fast.value, divisor.value, count, digits.data());
                plain::extract_decimal_digits(reference.value, divisor.value, count, reference_digits.data());
                const std::string what = divisor_case.name + ", remainder style " + std::to_string(style) +
                                         ", " + std::to_string(count) + " digits";
                EXPECT_TRUE(digits == reference_digits) << what;
                expect_same_record(fast.value, reference.value, what);
            }
        }
    }
}

TEST(BigNaturalAgainstPlain, IntegerParts) {
    const uint16_t quotients[] = {0, 1, 2, 9, 255, 256, 4096};
    std::mt19937 generator(255);
    for (const DivisorCase& divisor_case : divisor_cases()) {
        Number divisor;
        assign(divisor.value, divisor_case.divisor);
        for (int style = 0; style < 4; ++style) {
            for (uint16_t quotient : quotients) {
                if (quotient > 256 && divisor.value.length > 40) continue;  // the plain loop is slow
                // quotient * divisor + a number below the divisor.
                Number start, multiple;
                assign(start.value, remainder_below(generator, divisor.value, style));
                if (plain::is_at_most(divisor.value, start.value)) continue;  // 1 is not below a divisor of 1
                plain::copy_to(divisor.value, multiple.value);
                plain::multiply_by_word(multiple.value, quotient);
                plain::add_to(start.value, multiple.value);
                Number fast, reference;
                assign(fast.value, digits_of(start.value), start.value.length + 2);
                assign(reference.value, digits_of(start.value), start.value.length + 2);
                const uint16_t count = subtract_while_at_most(fast.value, divisor.value);
                const uint16_t reference_count = plain::subtract_while_at_most(reference.value, divisor.value);
                EXPECT_EQ(count, quotient);
                const std::string what = divisor_case.name + ", style " + std::to_string(style) + ", quotient " +
                                         std::to_string(quotient);
                EXPECT_EQ(count, reference_count) << what;
                expect_same_record(fast.value, reference.value, what);
            }
        }
    }
}

// The solver's Newton steps, operation by operation, with both: the four
// numbers agree after every step (wide top words included).
TEST(BigNaturalAgainstPlain, NewtonSteps) {
    struct Case {
        uint16_t radicand, initial_guess, steps;
    };
    const Case cases[] = {{2, 2, 12}, {3, 2, 11}, {65535, 256, 13}, {40000, 256, 10}, {0, 1, 6}, {1, 1, 9}};
    for (const Case& c : cases) {
        Number fast[4], reference[4];  // x, y, u, t
        set_from_word(fast[0].value, c.initial_guess);
        set_from_word(fast[1].value, 1);
        plain::set_from_word(reference[0].value, c.initial_guess);
        plain::set_from_word(reference[1].value, 1);
        for (uint16_t step = 0; step < c.steps; ++step) {
            BigNatural &x = fast[0].value, &y = fast[1].value, &u = fast[2].value, &t = fast[3].value;
            multiply(x, x, t);
            multiply(y, y, u);
            multiply_by_word(u, c.radicand);
            add_to(u, t);
            multiply(x, y, t);
            multiply_by_word(t, 2);
            copy_to(t, y);
            copy_to(u, x);
            BigNatural &px = reference[0].value, &py = reference[1].value, &pu = reference[2].value,
                       &pt = reference[3].value;
            plain::multiply(px, px, pt);
            plain::multiply(py, py, pu);
            plain::multiply_by_word(pu, c.radicand);
            plain::add_to(pu, pt);
            plain::multiply(px, py, pt);
            plain::multiply_by_word(pt, 2);
            plain::copy_to(pt, py);
            plain::copy_to(pu, px);
            for (int i = 0; i < 4; ++i) {
                expect_same_record(fast[i].value, reference[i].value,
                                   "N " + std::to_string(c.radicand) + " step " + std::to_string(step) +
                                       " number " + std::to_string(i));
            }
        }
    }
}

}  // namespace
