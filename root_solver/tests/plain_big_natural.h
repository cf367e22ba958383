// A plain transcription of the base-4096 operations and of the solver's
// counting loops, digit by digit with 32-bit intermediates, exactly as the
// number type describes them. It is the reference that the fast operations
// are tested against, and the arithmetic of the plain solver used to compare
// timings. Calls are qualified (plain::multiply): the fast operations take
// the same record.
#pragma once

#include <cstdint>

#include "big_natural.h"

namespace plain {

void normalise(BigNatural& number);
void set_from_word(BigNatural& number, uint16_t value);
void multiply(const BigNatural& a, const BigNatural& b, BigNatural& result);
void multiply_by_word(BigNatural& number, uint16_t factor);
void add_to(BigNatural& target, const BigNatural& addend);
void subtract_from(BigNatural& target, const BigNatural& subtrahend);
void copy_to(const BigNatural& source, BigNatural& target);
bool is_at_most(const BigNatural& a, const BigNatural& b);

// while is_at_most(divisor, remainder): count + 1 (16 bits, overflow
// tested), subtract_from(remainder, divisor).
uint16_t subtract_while_at_most(BigNatural& remainder, const BigNatural& divisor);

// count times: multiply_by_word(remainder, 10), then the loop above.
void extract_decimal_digits(BigNatural& remainder, const BigNatural& divisor, uint16_t count,
                            uint8_t* digits);

}  // namespace plain
