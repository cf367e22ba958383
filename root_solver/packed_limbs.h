// The working form of long numbers inside the base-4096 operations: four
// base-4096 digits packed into one 48-bit limb (base 2^48, one limb per
// 64-bit word, least significant first). Since 4096^4 = 2^48 the packing is
// exact both ways, and one 64 x 64 -> 128-bit multiply does the work of
// sixteen digit steps. Nothing here allocates: callers pass tables sized for
// the largest number a `BigNatural` can hold.
#pragma once

#include <cstdint>

#include "big_natural.h"

using WideUnsigned = unsigned __int128;

inline constexpr uint32_t limb_bits = 48;
inline constexpr uint64_t limb_mask = (uint64_t{1} << limb_bits) - 1;
inline constexpr uint32_t digits_per_limb = 4;
inline constexpr uint32_t max_number_limbs = (max_digit_words + digits_per_limb - 1) / digits_per_limb;
// A remainder scaled by a factor below 2^64 grows by at most two limbs.
inline constexpr uint32_t max_packed_limbs = max_number_limbs + 2;

// Normal form: limbs[count - 1] is not 0 (or count is 0); every limb < 2^48.
struct PackedNumber {
    uint32_t count;
    uint64_t limbs[max_packed_limbs];
};

inline uint32_t limbs_for_digits(uint32_t digit_count) {
    return (digit_count + digits_per_limb - 1) / digits_per_limb;
}

// Writes limbs_for_digits(length) limbs. Precondition: proper digits.
void pack_digits(const uint16_t* digits, uint32_t length, uint64_t* limbs);

// Writes word_count base-4096 digits of the limbs, zeros past their end.
// Precondition: the value is below 4096^word_count.
void unpack_limbs(const uint64_t* limbs, uint32_t limb_count, uint16_t* digits, uint32_t word_count);

// Precondition: the number has proper digits.
void pack_number(const BigNatural& number, PackedNumber& packed);

uint32_t packed_bit_length(const PackedNumber& number);
// Number of base-4096 digits of the value (the `length` it would have).
uint32_t packed_digit_length(const PackedNumber& number);

// The schoolbook products, column by column:
// product[0 .. a_count + b_count - 1] := a * b; the product must not overlap
// a or b.
void multiply_limbs(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count,
                    uint64_t* product);
// product[0 .. 2 * count - 1] := a * a, with each cross product taken once.
void square_limbs(const uint64_t* a, uint32_t count, uint64_t* product);

// The same products, split in halves (Karatsuba) while the operands are
// long, so that three half-size products replace four. Counts may be 0.
void multiply_packed(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count,
                     uint64_t* product);
void square_packed(const uint64_t* a, uint32_t count, uint64_t* product);

// Returns (remainder * factor) div divisor and leaves (remainder * factor)
// mod divisor in remainder. Preconditions: divisor not zero, factor at most
// 10^18, the quotient below 2^62.
uint64_t scale_and_divide(PackedNumber& remainder, uint64_t factor, const PackedNumber& divisor);
