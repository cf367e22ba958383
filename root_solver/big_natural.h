// Arbitrary-size natural numbers in base 4096 for the square-root solver.
//
// A number is an array of base-4096 digits, one per 16-bit word, least
// significant first. Every operation leaves the number in normal form (no
// zero digit at the top) and keeps its array the size the operation fixes,
// so that lengths and capacities are the same whichever way the digits were
// computed. An array holds at most 32767 words: an operation that would need
// more stops the program with run-time error 215 before it allocates, and a
// memory request that cannot be met stops it with run-time error 203.
#pragma once

#include <cstdint>

inline constexpr uint32_t digit_base = 4096;
inline constexpr uint32_t digit_mask = 0x0FFF;
inline constexpr uint32_t digit_bits = 12;
inline constexpr uint32_t max_digit_words = 32767;

// Zero-initialised it is the number 0 with no array.
// Invariants: `digits` is null exactly when `capacity` is 0; the words from
// `length` to `capacity` - 1 hold 0; `length` is 0 or `digits[length - 1]`
// is not 0. Each number owns its array alone.
struct BigNatural {
    uint16_t length;
    uint16_t capacity;
    uint16_t* digits;
};

// Drops zero digits from the top.
void normalise(BigNatural& number);

// number := value, in an array of exactly as many words as value has digits
// (none for 0).
void set_from_word(BigNatural& number, uint16_t value);

// result := a * b in a fresh array of a.length + b.length words (215 above
// 32767). a and b may be the same number. Precondition: proper digits
// (0-4095) in a and b.
void multiply(const BigNatural& a, const BigNatural& b, BigNatural& result);

// number := number * factor in a fresh array of length + 1 words (215 when
// the number has 32767 digits). With a factor above 4096 the top word may
// hold the final carry, up to 65535; only `add_to` and `copy_to` accept such
// a number. Precondition: proper digits.
void multiply_by_word(BigNatural& number, uint16_t factor);

// target := target + addend in a fresh array of the longer length + 1 words
// (215 when the longer has 32767 digits); the result has proper digits.
// addend may be the target itself.
void add_to(BigNatural& target, const BigNatural& addend);

// target := target - subtrahend in the target's own array.
// Precondition: subtrahend <= target, proper digits.
void subtract_from(BigNatural& target, const BigNatural& subtrahend);

// target := source in a fresh array of source.length words. source and
// target are distinct numbers.
void copy_to(const BigNatural& source, BigNatural& target);

// a <= b. Precondition: proper digits.
bool is_at_most(const BigNatural& a, const BigNatural& b);

// The solver's counting loop, "while divisor <= remainder: count + 1,
// subtract divisor", done at once: remainder becomes remainder mod divisor in
// its own array and the count is returned. Where that 16-bit count would
// pass 65535 (a zero divisor included) the program stops with run-time
// error 215, as the loop's overflow test would. Precondition: proper digits.
uint16_t subtract_while_at_most(BigNatural& remainder, const BigNatural& divisor);

// count decimal digits of remainder / divisor, each as the solver's digit
// step gives it: remainder := remainder * 10 by `multiply_by_word`, then the
// counting loop above; the counts go to digits[0 .. count - 1]. remainder
// ends as that sequence of steps leaves it (value, length and capacity), and
// the program stops with run-time error 215 exactly where one of those
// `multiply_by_word` steps would. Preconditions: remainder < divisor, proper
// digits, divisor not zero.
void extract_decimal_digits(BigNatural& remainder, const BigNatural& divisor, uint16_t count,
                            uint8_t* digits);
