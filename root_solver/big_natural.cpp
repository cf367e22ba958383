// The base-4096 operations and the solver's digit counting.
//
// Each operation fixes the size of its new array from the lengths alone, as
// the number type prescribes, so lengths and capacities never depend on how
// the digits were found. The linear operations run digit by digit; the
// product and the counting loops go through the packed 48-bit form, which
// gives the same numbers with a sixteenth of the multiply steps.
#include "big_natural.h"

#include <cstdlib>
#include <cstring>

#include "console.h"
#include "packed_limbs.h"

namespace {

// Working tables of the packed paths, sized for the largest operands; an
// operation uses them only while it runs, so nothing is allocated for them.
uint64_t packed_a[max_number_limbs];
uint64_t packed_b[max_number_limbs];
uint64_t packed_product[max_packed_limbs];
PackedNumber packed_remainder;
PackedNumber packed_divisor;

// The digit loop takes up to this many decimal digits per division: 10^18 is
// below 2^62, the bound on a quotient of `scale_and_divide`.
constexpr uint32_t max_digits_per_step = 18;
constexpr uint64_t powers_of_ten[max_digits_per_step + 1] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
};

// Stops with run-time error 215 before an array of more than 32767 words.
void check_array_size(uint32_t word_count) {
    if (word_count > max_digit_words) run_time_error(215);
}

// An array of word_count words, not initialised (every caller writes all of
// them); none for 0. Stops with run-time error 203 when memory cannot be had.
uint16_t* allocate_words(uint32_t word_count) {
    if (word_count == 0) return nullptr;
    void* words = std::malloc(word_count * sizeof(uint16_t));
    if (words == nullptr) run_time_error(203);
    return static_cast<uint16_t*>(words);
}

void release_array(BigNatural& number) {
    std::free(number.digits);
    number.digits = nullptr;
    number.capacity = 0;
    number.length = 0;
}

// number takes over words, an array of capacity words holding its new value,
// and releases its old array. Precondition: capacity <= 32767.
void replace_array(BigNatural& number, uint16_t* words, uint32_t capacity) {
    std::free(number.digits);
    number.digits = words;
    number.capacity = static_cast<uint16_t>(capacity);
    number.length = static_cast<uint16_t>(capacity);
    normalise(number);
}

}  // namespace

void normalise(BigNatural& number) {
    while (number.length > 0 && number.digits[number.length - 1] == 0) --number.length;
}

void set_from_word(BigNatural& number, uint16_t value) {
    release_array(number);
    uint32_t digit_count = 0;
    for (uint32_t rest = value; rest != 0; rest >>= digit_bits) ++digit_count;
    uint16_t* words = allocate_words(digit_count);
    uint32_t rest = value;
    for (uint32_t i = 0; i < digit_count; ++i) {
        words[i] = static_cast<uint16_t>(rest & digit_mask);
        rest >>= digit_bits;
    }
    replace_array(number, words, digit_count);  // the top digit is not 0
}

void multiply(const BigNatural& a, const BigNatural& b, BigNatural& result) {
    const uint32_t capacity = uint32_t{a.length} + b.length;
    // The operands are packed before the result's array is released, so the
    // product would be right even if the result were one of them.
    const uint32_t a_limbs = limbs_for_digits(a.length);
    const uint32_t b_limbs = limbs_for_digits(b.length);
    if (capacity <= max_digit_words) {
        pack_digits(a.digits, a.length, packed_a);
        if (&a == &b) {
            square_packed(packed_a, a_limbs, packed_product);
        } else {
            pack_digits(b.digits, b.length, packed_b);
            multiply_packed(packed_a, a_limbs, packed_b, b_limbs, packed_product);
        }
    }
    release_array(result);
    check_array_size(capacity);
    uint16_t* words = allocate_words(capacity);
    // The product is below 4096^capacity: its digits past the array are 0.
    unpack_limbs(packed_product, a_limbs + b_limbs, words, capacity);
    replace_array(result, words, capacity);
}

void multiply_by_word(BigNatural& number, uint16_t factor) {
    const uint32_t capacity = uint32_t{number.length} + 1;
    check_array_size(capacity);
    uint16_t* words = allocate_words(capacity);
    // At most 65535 * 4095 + 65535 < 2^32.
    uint32_t carry = 0;
    for (uint32_t i = 0; i < number.length; ++i) {
        const uint32_t value = uint32_t{factor} * number.digits[i] + carry;
        words[i] = static_cast<uint16_t>(value & digit_mask);
        carry = value >> digit_bits;
    }
    words[number.length] = static_cast<uint16_t>(carry);
    replace_array(number, words, capacity);
}

void add_to(BigNatural& target, const BigNatural& addend) {
    const bool target_is_longer = target.length >= addend.length;
    const BigNatural& longer = target_is_longer ? target : addend;
    const BigNatural& shorter = target_is_longer ? addend : target;
    const uint32_t capacity = uint32_t{longer.length} + 1;
    check_array_size(capacity);
    uint16_t* words = allocate_words(capacity);
    // A top word of up to 65535 plus a carry of at most 16 stays far below
    // 2^32, and its own carry is the proper digit of the next position.
    uint32_t carry = 0;
    uint32_t i = 0;
    for (; i < shorter.length; ++i) {
        const uint32_t value = uint32_t{addend.digits[i]} + target.digits[i] + carry;
        words[i] = static_cast<uint16_t>(value & digit_mask);
        carry = value >> digit_bits;
    }
    for (; i < longer.length; ++i) {
        const uint32_t value = uint32_t{longer.digits[i]} + carry;
        words[i] = static_cast<uint16_t>(value & digit_mask);
        carry = value >> digit_bits;
    }
    words[longer.length] = static_cast<uint16_t>(carry);
    replace_array(target, words, capacity);
}

void subtract_from(BigNatural& target, const BigNatural& subtrahend) {
    // value = digit + 4096 - digit - borrow lies in 0 .. 8191: bit 12 set
    // means no borrow.
    uint32_t borrow = 0;
    uint32_t i = 0;
    for (; i < subtrahend.length; ++i) {
        const uint32_t value = uint32_t{target.digits[i]} + digit_base - subtrahend.digits[i] - borrow;
        target.digits[i] = static_cast<uint16_t>(value & digit_mask);
        borrow = 1 - (value >> digit_bits);
    }
    for (; i < target.length && borrow != 0; ++i) {
        const uint32_t value = uint32_t{target.digits[i]} + digit_base - borrow;
        target.digits[i] = static_cast<uint16_t>(value & digit_mask);
        borrow = 1 - (value >> digit_bits);
    }
    normalise(target);
}

void copy_to(const BigNatural& source, BigNatural& target) {
    release_array(target);
    uint16_t* words = allocate_words(source.length);
    if (source.length > 0) std::memcpy(words, source.digits, source.length * sizeof(uint16_t));
    replace_array(target, words, source.length);
}

bool is_at_most(const BigNatural& a, const BigNatural& b) {
    if (a.length != b.length) return a.length < b.length;
    // With proper digits the highest differing digit decides.
    for (uint32_t i = a.length; i-- > 0;) {
        if (a.digits[i] != b.digits[i]) return a.digits[i] < b.digits[i];
    }
    return true;
}

uint16_t subtract_while_at_most(BigNatural& remainder, const BigNatural& divisor) {
    // Subtracting zero never ends the loop: its count overflows.
    if (divisor.length == 0) run_time_error(215);
    if (!is_at_most(divisor, remainder)) return 0;
    pack_number(remainder, packed_remainder);
    pack_number(divisor, packed_divisor);
    // With a and d binary digits the count lies between 2^(a - d - 1) and
    // 2^(a - d + 1): far above 65535 when a - d exceeds 60, and otherwise
    // within the quotients `scale_and_divide` takes.
    const uint32_t remainder_bits = packed_bit_length(packed_remainder);
    if (remainder_bits > packed_bit_length(packed_divisor) + 60) run_time_error(215);
    const uint64_t count = scale_and_divide(packed_remainder, 1, packed_divisor);
    if (count > 65535) run_time_error(215);
    // The loop subtracts in the remainder's own array: same capacity, and
    // the words above the new length are 0.
    unpack_limbs(packed_remainder.limbs, packed_remainder.count, remainder.digits, remainder.length);
    normalise(remainder);
    return static_cast<uint16_t>(count);
}

void extract_decimal_digits(BigNatural& remainder, const BigNatural& divisor, uint16_t count,
                            uint8_t* digits) {
    if (count == 0) return;
    pack_number(remainder, packed_remainder);
    pack_number(divisor, packed_divisor);
    // Several digits at a time: with r < y, (r * 10^k) div y holds the next k
    // digits and (r * 10^k) mod y is the remainder after them. Inside such a
    // step every remainder is below y, so its length stays below 32767 and
    // the length test of each skipped scaling passes whenever y is shorter
    // than 32767 digits; for the longest y every digit is a step of its own
    // and meets the test. The last digit is always a step of its own, since
    // the length before it fixes the capacity of the final array.
    const bool test_each_digit = divisor.length >= max_digit_words;
    uint32_t done = 0;
    uint32_t length_before_last_step = 0;
    while (done < count) {
        const uint32_t left = count - done;
        uint32_t step = 1;
        if (left > 1 && !test_each_digit) {
            step = left - 1 < max_digits_per_step ? left - 1 : max_digits_per_step;
        }
        length_before_last_step = packed_digit_length(packed_remainder);
        check_array_size(length_before_last_step + 1);
        uint64_t quotient = scale_and_divide(packed_remainder, powers_of_ten[step], packed_divisor);
        for (uint32_t i = step; i-- > 0;) {
            digits[done + i] = static_cast<uint8_t>(quotient % 10);
            quotient /= 10;
        }
        done += step;
    }
    // As the last `multiply_by_word` left it: a new array one word longer
    // than the remainder it scaled, then subtracted in place.
    const uint32_t capacity = length_before_last_step + 1;
    uint16_t* words = allocate_words(capacity);
    unpack_limbs(packed_remainder.limbs, packed_remainder.count, words, capacity);
    replace_array(remainder, words, capacity);
}
