// The plain transcription: each loop as written, no shortcut, so that its
// results are what the fast operations must reproduce word for word.
#include "plain_big_natural.h"

#include <cstdlib>

#include "console.h"

namespace plain {

namespace {

uint16_t* allocate(int32_t word_count, bool zeroed) {
    // A request for 0 bytes may return null, which the test below would take for a failed
    // allocation.
    if (word_count == 0) return nullptr;
    void* words = zeroed ? std::calloc(static_cast<size_t>(word_count), sizeof(uint16_t))
                         : std::malloc(static_cast<size_t>(word_count) * sizeof(uint16_t));
    if (words == nullptr) run_time_error(203);
    return static_cast<uint16_t*>(words);
}

// Length and capacity keep their old values, so each caller sets them again afterwards.
void release(BigNatural& number) {
    std::free(number.digits);
    number.digits = nullptr;
}

}  // namespace

// Only length shrinks; the block and its capacity stay. Zero ends with length 0.
void normalise(BigNatural& number) {
    while (number.length > 0 && number.digits[number.length - 1] == 0) number.length--;
}

void set_from_word(BigNatural& number, uint16_t value) {
    release(number);
    int32_t capacity = 0;
    // One pass per 12-bit digit: 4096 needs 2, and 0 needs none, which leaves a null block.
    for (uint16_t copy = value; copy != 0; copy = static_cast<uint16_t>(copy >> 12)) capacity++;
    number.digits = allocate(capacity, false);
    int32_t rest = value;
    for (int32_t i = 0; i < capacity; i++) {
        // The least significant digit comes first: 65535 is stored as 4095, 15.
        number.digits[i] = static_cast<uint16_t>(rest % 4096);
        rest = rest >> 12;
    }
    number.capacity = static_cast<uint16_t>(capacity);
    number.length = number.capacity;
}

void multiply(const BigNatural& a, const BigNatural& b, BigNatural& result) {
    // The old digits go before a and b are read, so result must be neither of them; a and b may be
    // the same number.
    release(result);
    const int32_t capacity = int32_t{a.length} + int32_t{b.length};
    if (capacity > 32767) run_time_error(215);
    // The inner loop adds to what result already holds, so the digits must start at 0.
    result.digits = allocate(capacity, true);
    result.capacity = static_cast<uint16_t>(capacity);
    for (int32_t i = 0; i < b.length; i++) {
        int32_t carry = 0;
        for (int32_t j = 0; j < a.length; j++) {
            // With digits up to 4095, v is at most 4095 * 4095 + 4095 + 4095 = 16777215, which
            // keeps the carry within 4095.
            const int32_t v = int32_t{a.digits[j]} * int32_t{b.digits[i]} + carry + result.digits[i + j];
            result.digits[i + j] = static_cast<uint16_t>(v % 4096);
            carry = v / 4096;
        }
        // Earlier rows end at least one place lower, so this overwrites no partial sum.
        result.digits[i + a.length] = static_cast<uint16_t>(carry);
    }
    result.length = result.capacity;
    plain::normalise(result);
}

void multiply_by_word(BigNatural& number, uint16_t factor) {
    const int32_t capacity = int32_t{number.length} + 1;
    if (capacity > 32767) run_time_error(215);
    uint16_t* fresh = allocate(capacity, false);
    int32_t carry = 0;
    for (int32_t i = 0; i < number.length; i++) {
        // Even for factor 65535 and digits of 4095 the carry stays below 65535, so v fits 32 bits
        // and the last carry fits 16.
        const int32_t v = int32_t{factor} * int32_t{number.digits[i]} + carry;
        fresh[i] = static_cast<uint16_t>(v % 4096);
        carry = v / 4096;
    }
    fresh[number.length] = static_cast<uint16_t>(carry);
    release(number);
    number.digits = fresh;
    number.capacity = static_cast<uint16_t>(capacity);
    number.length = number.capacity;
    plain::normalise(number);
}

void add_to(BigNatural& target, const BigNatural& addend) {
    const BigNatural& longer = target.length >= addend.length ? target : addend;
    const BigNatural& shorter = target.length >= addend.length ? addend : target;
    const int32_t n = int32_t{longer.length} + 1;
    if (n > 32767) run_time_error(215);
    uint16_t* fresh = allocate(n, false);
    int32_t carry = 0;
    for (int32_t i = 0; i < shorter.length; i++) {
        const int32_t v = int32_t{addend.digits[i]} + int32_t{target.digits[i]} + carry;
        fresh[i] = static_cast<uint16_t>(v % 4096);
        carry = v / 4096;
    }
    for (int32_t i = shorter.length; i < longer.length; i++) {
        const int32_t v = int32_t{longer.digits[i]} + carry;
        fresh[i] = static_cast<uint16_t>(v % 4096);
        carry = v / 4096;
    }
    fresh[longer.length] = static_cast<uint16_t>(carry);
    // Either longer or shorter refers to target, so its old digits must last until both loops are
    // done.
    release(target);
    target.digits = fresh;
    target.capacity = static_cast<uint16_t>(n);
    target.length = target.capacity;
    plain::normalise(target);
}

// Works in place and needs target to be at least subtrahend: a borrow left after the top digit is
// dropped.
void subtract_from(BigNatural& target, const BigNatural& subtrahend) {
    int32_t borrow = 0;
    for (int32_t i = 0; i < subtrahend.length; i++) {
        // The added 4096 keeps v from going negative: 3 - 5 gives 4094, and v / 4096 = 0 sets the
        // borrow to 1.
        const int32_t v = int32_t{target.digits[i]} + 4096 - int32_t{subtrahend.digits[i]} - borrow;
        target.digits[i] = static_cast<uint16_t>(v % 4096);
        borrow = 1 - v / 4096;
    }
    for (int32_t i = subtrahend.length; i < target.length; i++) {
        const int32_t v = int32_t{target.digits[i]} + 4096 - borrow;
        target.digits[i] = static_cast<uint16_t>(v % 4096);
        borrow = 1 - v / 4096;
    }
    plain::normalise(target);
}

void copy_to(const BigNatural& source, BigNatural& target) {
    release(target);
    // Sized by the digits in use, so spare capacity in source is not carried over.
    target.capacity = source.length;
    target.digits = allocate(target.capacity, false);
    for (int32_t i = 0; i < source.length; i++) target.digits[i] = source.digits[i];
    target.length = target.capacity;
}

// Comparing lengths first is valid only for normalised numbers. At equal length b - a is worked
// out without storing it, and a final borrow means a is larger. Two zeros give true.
bool is_at_most(const BigNatural& a, const BigNatural& b) {
    if (a.length < b.length) return true;
    if (a.length > b.length) return false;
    int32_t borrow = 0;
    for (int32_t i = 0; i < a.length; i++) {
        const int32_t v = int32_t{b.digits[i]} + 4096 - int32_t{a.digits[i]} - borrow;
        borrow = 1 - v / 4096;
    }
    return borrow == 0;
}

// Division by counting: 17 and 5 return 3 and leave 2 in remainder. A zero divisor never ends the
// loop by itself, so the count test stops it.
uint16_t subtract_while_at_most(BigNatural& remainder, const BigNatural& divisor) {
    uint16_t count = 0;
    while (plain::is_at_most(divisor, remainder)) {
        if (count == 65535) run_time_error(215);
        count++;
        plain::subtract_from(remainder, divisor);
    }
    return count;
}

// The remainder must start below divisor; ten times it then holds divisor at most 9 times.
// Remainder 1, divisor 4 and count 3 give the values 2, 5, 0.
void extract_decimal_digits(BigNatural& remainder, const BigNatural& divisor, uint16_t count,
                            uint8_t* digits) {
    for (int32_t i = 0; i < count; i++) {
        plain::multiply_by_word(remainder, 10);
        digits[i] = static_cast<uint8_t>(plain::subtract_while_at_most(remainder, divisor));
    }
}

}  // namespace plain
