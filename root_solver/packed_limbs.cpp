// Limb loops of the packed working form. The schoolbook products are
// accumulated column by column in 128-bit sums and split into limbs once per
// column: a column of at most 8194 products below 2^96 stays below 2^110, so
// no carry leaves the inner loop. Long products are split in halves first.
#include "packed_limbs.h"

namespace {

// Bits [shift, shift + 128) of the value.
WideUnsigned bits_from(const PackedNumber& number, uint32_t shift) {
    const uint32_t first = shift / limb_bits;
    const uint32_t offset = shift % limb_bits;
    WideUnsigned bits = 0;
    for (uint32_t j = 0; j < 4 && first + j < number.count; ++j) {
        const uint64_t limb = number.limbs[first + j];
        if (j == 0) {
            bits = limb >> offset;
        } else {
            const uint32_t position = limb_bits * j - offset;
            if (position >= 128) break;
            bits |= static_cast<WideUnsigned>(limb) << position;
        }
    }
    return bits;
}

// The limb count without the zero limbs at the top.
uint32_t without_top_zeros(const uint64_t* limbs, uint32_t count) {
    while (count > 0 && limbs[count - 1] == 0) --count;
    return count;
}

void drop_zero_limbs(PackedNumber& number) { number.count = without_top_zeros(number.limbs, number.count); }

void set_packed(PackedNumber& number, WideUnsigned value) {
    number.count = 0;
    while (value != 0) {
        number.limbs[number.count++] = static_cast<uint64_t>(value) & limb_mask;
        value >>= limb_bits;
    }
}

// a < b.
bool is_below(const PackedNumber& a, const PackedNumber& b) {
    if (a.count != b.count) return a.count < b.count;
    for (uint32_t i = a.count; i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i];
    }
    return false;
}

// A limb difference lies in (-2^49, 2^48), so its sign is the top bit of the
// 64-bit pattern, and its low 48 bits are the limb modulo 2^48.
inline uint64_t subtract_limb(uint64_t& limb, uint64_t amount, uint64_t borrow) {
    const uint64_t difference = limb - amount - borrow;
    limb = difference & limb_mask;
    return difference >> 63;
}

// target[0 .. target_count) -= part[0 .. part_count).
// Precondition: part <= target, part_count <= target_count.
void subtract_limbs_in_place(uint64_t* target, uint32_t target_count, const uint64_t* part, uint32_t part_count) {
    uint64_t borrow = 0;
    uint32_t i = 0;
    for (; i < part_count; ++i) borrow = subtract_limb(target[i], part[i], borrow);
    for (; borrow != 0 && i < target_count; ++i) borrow = subtract_limb(target[i], 0, borrow);
}

// target := target - subtrahend. Precondition: subtrahend <= target.
void subtract_packed(PackedNumber& target, const PackedNumber& subtrahend) {
    subtract_limbs_in_place(target.limbs, target.count, subtrahend.limbs, subtrahend.count);
    drop_zero_limbs(target);
}

// target := target * factor - multiple * subtrahend, one pass in signed
// 128-bit steps: each term is below 2^110, the carry below 2^63 either way.
// Precondition: the result is not negative.
void scale_and_subtract(PackedNumber& target, uint64_t factor, const PackedNumber& subtrahend,
                        uint64_t multiple) {
    using WideSigned = __int128;
    const uint32_t both = target.count < subtrahend.count ? target.count : subtrahend.count;
    WideSigned carry = 0;
    uint32_t i = 0;
    for (; i < both; ++i) {
        const WideSigned value = carry +
                                 static_cast<WideSigned>(static_cast<WideUnsigned>(target.limbs[i]) * factor) -
                                 static_cast<WideSigned>(static_cast<WideUnsigned>(subtrahend.limbs[i]) * multiple);
        target.limbs[i] = static_cast<uint64_t>(value) & limb_mask;
        carry = value >> limb_bits;
    }
    for (; i < target.count; ++i) {
        const WideSigned value =
            carry + static_cast<WideSigned>(static_cast<WideUnsigned>(target.limbs[i]) * factor);
        target.limbs[i] = static_cast<uint64_t>(value) & limb_mask;
        carry = value >> limb_bits;
    }
    for (; i < subtrahend.count; ++i) {
        const WideSigned value =
            carry - static_cast<WideSigned>(static_cast<WideUnsigned>(subtrahend.limbs[i]) * multiple);
        target.limbs[i] = static_cast<uint64_t>(value) & limb_mask;
        carry = value >> limb_bits;
    }
    // What is left of the scaled target's top.
    for (; carry != 0; ++i) {
        target.limbs[i] = static_cast<uint64_t>(carry) & limb_mask;
        carry >>= limb_bits;
    }
    target.count = i;
    drop_zero_limbs(target);
}

// sum := a + b with a_count >= b_count; returns the sum's limb count
// (a_count, or a_count + 1 when the top carries).
uint32_t add_limbs(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count, uint64_t* sum) {
    uint64_t carry = 0;
    uint32_t i = 0;
    for (; i < b_count; ++i) {
        const uint64_t value = a[i] + b[i] + carry;
        sum[i] = value & limb_mask;
        carry = value >> limb_bits;
    }
    for (; i < a_count; ++i) {
        const uint64_t value = a[i] + carry;
        sum[i] = value & limb_mask;
        carry = value >> limb_bits;
    }
    if (carry == 0) return a_count;
    sum[a_count] = carry;
    return a_count + 1;
}

// target[0 .. target_count) += part[0 .. part_count).
// Precondition: the sum fits target_count limbs, part_count <= target_count.
void add_limbs_in_place(uint64_t* target, uint32_t target_count, const uint64_t* part, uint32_t part_count) {
    uint64_t carry = 0;
    uint32_t i = 0;
    for (; i < part_count; ++i) {
        const uint64_t value = target[i] + part[i] + carry;
        target[i] = value & limb_mask;
        carry = value >> limb_bits;
    }
    for (; carry != 0 && i < target_count; ++i) {
        const uint64_t value = target[i] + carry;
        target[i] = value & limb_mask;
        carry = value >> limb_bits;
    }
}

// Below this many limbs in the shorter operand the column product is faster
// than a split.
constexpr uint32_t split_threshold = 32;

// Scratch of the splits. A split of n limbs keeps its two sums and its
// middle product, at most 4 (n / 2 + 1) limbs, below the scratch of the
// products it calls, and cutting an unbalanced product into pieces keeps one
// piece's product (2 b_count limbs). Over all the operand lengths a product
// can have (8193 limbs together at most) that comes to under 22000 limbs;
// the table leaves room to spare.
constexpr uint32_t split_scratch_limbs = 5 * max_packed_limbs + 256;
uint64_t split_scratch[split_scratch_limbs];

void multiply_split(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count,
                    uint64_t* product, uint64_t* scratch);

// Orders the operands (longer first) and treats an empty one.
void multiply_any(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count,
                  uint64_t* product, uint64_t* scratch) {
    if (a_count < b_count) {
        multiply_any(b, b_count, a, a_count, product, scratch);
        return;
    }
    if (b_count == 0) {
        for (uint32_t k = 0; k < a_count; ++k) product[k] = 0;
        return;
    }
    multiply_split(a, a_count, b, b_count, product, scratch);
}

// a_count >= b_count >= 1.
void multiply_split(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count,
                    uint64_t* product, uint64_t* scratch) {
    if (b_count < split_threshold) {
        multiply_limbs(a, a_count, b, b_count, product);
        return;
    }
    const uint32_t product_count = a_count + b_count;
    if (2 * b_count <= a_count) {
        // Far longer a: pieces of b_count limbs of a, each times b.
        for (uint32_t k = 0; k < product_count; ++k) product[k] = 0;
        uint64_t* piece_product = scratch;
        for (uint32_t offset = 0; offset < a_count; offset += b_count) {
            const uint32_t piece = a_count - offset < b_count ? a_count - offset : b_count;
            multiply_any(a + offset, piece, b, b_count, piece_product, scratch + 2 * b_count);
            add_limbs_in_place(product + offset, product_count - offset, piece_product, piece + b_count);
        }
        return;
    }
    // a = a1 B^h + a0, b = b1 B^h + b0 (B = 2^48): a b = z2 B^2h + z1 B^h + z0
    // with z1 = (a0 + a1)(b0 + b1) - z0 - z2. Since b_count > a_count / 2,
    // b1 has 0 or more limbs.
    const uint32_t half = (a_count + 1) / 2;
    const uint32_t a_high = a_count - half;
    const uint32_t b_high = b_count - half;
    multiply_any(a, half, b, half, product, scratch);
    multiply_any(a + half, a_high, b + half, b_high, product + 2 * half, scratch);
    uint64_t* sum_a = scratch;
    uint64_t* sum_b = scratch + half + 1;
    uint64_t* middle = scratch + 2 * (half + 1);
    const uint32_t sum_a_count = add_limbs(a, half, a + half, a_high, sum_a);
    const uint32_t sum_b_count = b_high > 0 ? add_limbs(b, half, b + half, b_high, sum_b) : half;
    const uint64_t* sum_b_limbs = b_high > 0 ? sum_b : b;
    uint32_t middle_count = sum_a_count + sum_b_count;
    multiply_any(sum_a, sum_a_count, sum_b_limbs, sum_b_count, middle, middle + middle_count);
    subtract_limbs_in_place(middle, middle_count, product, 2 * half);
    subtract_limbs_in_place(middle, middle_count, product + 2 * half, a_high + b_high);
    middle_count = without_top_zeros(middle, middle_count);
    add_limbs_in_place(product + half, product_count - half, middle, middle_count);
}

void square_split(const uint64_t* a, uint32_t count, uint64_t* product, uint64_t* scratch) {
    if (count < split_threshold) {
        square_limbs(a, count, product);
        return;
    }
    // a = a1 B^h + a0: a^2 = a1^2 B^2h + ((a0 + a1)^2 - a0^2 - a1^2) B^h + a0^2.
    const uint32_t half = (count + 1) / 2;
    const uint32_t high = count - half;
    square_split(a, half, product, scratch);
    square_split(a + half, high, product + 2 * half, scratch);
    uint64_t* sum = scratch;
    uint64_t* middle = scratch + half + 1;
    const uint32_t sum_count = add_limbs(a, half, a + half, high, sum);
    uint32_t middle_count = 2 * sum_count;
    square_split(sum, sum_count, middle, middle + middle_count);
    subtract_limbs_in_place(middle, middle_count, product, 2 * half);
    subtract_limbs_in_place(middle, middle_count, product + 2 * half, 2 * high);
    middle_count = without_top_zeros(middle, middle_count);
    add_limbs_in_place(product + half, 2 * count - half, middle, middle_count);
}

}  // namespace

void pack_digits(const uint16_t* digits, uint32_t length, uint64_t* limbs) {
    const uint32_t whole = length / digits_per_limb;
    for (uint32_t j = 0; j < whole; ++j) {
        const uint16_t* four = digits + digits_per_limb * j;
        limbs[j] = uint64_t{four[0]} | uint64_t{four[1]} << 12 | uint64_t{four[2]} << 24 |
                   uint64_t{four[3]} << 36;
    }
    if (whole * digits_per_limb < length) {
        uint64_t limb = 0;
        for (uint32_t i = length; i-- > whole * digits_per_limb;) limb = limb << digit_bits | digits[i];
        limbs[whole] = limb;
    }
}

void unpack_limbs(const uint64_t* limbs, uint32_t limb_count, uint16_t* digits, uint32_t word_count) {
    uint32_t word = 0;
    for (uint32_t j = 0; j < limb_count && word < word_count; ++j) {
        uint64_t limb = limbs[j];
        for (uint32_t t = 0; t < digits_per_limb && word < word_count; ++t) {
            digits[word++] = static_cast<uint16_t>(limb & digit_mask);
            limb >>= digit_bits;
        }
    }
    for (; word < word_count; ++word) digits[word] = 0;
}

void pack_number(const BigNatural& number, PackedNumber& packed) {
    pack_digits(number.digits, number.length, packed.limbs);
    packed.count = limbs_for_digits(number.length);
    drop_zero_limbs(packed);
}

uint32_t packed_bit_length(const PackedNumber& number) {
    if (number.count == 0) return 0;
    const uint64_t top = number.limbs[number.count - 1];
    return limb_bits * (number.count - 1) + static_cast<uint32_t>(64 - __builtin_clzll(top));
}

uint32_t packed_digit_length(const PackedNumber& number) {
    return (packed_bit_length(number) + digit_bits - 1) / digit_bits;
}

void multiply_limbs(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count,
                    uint64_t* product) {
    if (a_count == 0 || b_count == 0) {
        for (uint32_t k = 0; k < a_count + b_count; ++k) product[k] = 0;
        return;
    }
    WideUnsigned carry = 0;
    const uint32_t last_column = a_count + b_count - 2;
    for (uint32_t k = 0; k <= last_column; ++k) {
        const uint32_t low = k >= b_count ? k - (b_count - 1) : 0;
        const uint32_t high = k < a_count ? k : a_count - 1;
        WideUnsigned column = carry;
        for (uint32_t i = low; i <= high; ++i) column += static_cast<WideUnsigned>(a[i]) * b[k - i];
        product[k] = static_cast<uint64_t>(column) & limb_mask;
        carry = column >> limb_bits;
    }
    // The product is below 2^(48 (a_count + b_count)), so the last carry is a limb.
    product[last_column + 1] = static_cast<uint64_t>(carry);
}

void square_limbs(const uint64_t* a, uint32_t count, uint64_t* product) {
    if (count == 0) return;
    WideUnsigned carry = 0;
    const uint32_t last_column = 2 * count - 2;
    for (uint32_t k = 0; k <= last_column; ++k) {
        const uint32_t low = k >= count ? k - (count - 1) : 0;
        // Each a[i] a[k - i] with i < k - i stands for two equal products.
        WideUnsigned cross = 0;
        for (uint32_t i = low; 2 * i < k; ++i) cross += static_cast<WideUnsigned>(a[i]) * a[k - i];
        WideUnsigned column = carry + (cross << 1);
        if (k % 2 == 0) column += static_cast<WideUnsigned>(a[k / 2]) * a[k / 2];
        product[k] = static_cast<uint64_t>(column) & limb_mask;
        carry = column >> limb_bits;
    }
    product[last_column + 1] = static_cast<uint64_t>(carry);
}

void multiply_packed(const uint64_t* a, uint32_t a_count, const uint64_t* b, uint32_t b_count,
                     uint64_t* product) {
    multiply_any(a, a_count, b, b_count, product, split_scratch);
}

void square_packed(const uint64_t* a, uint32_t count, uint64_t* product) {
    if (count == 0) return;
    square_split(a, count, product, split_scratch);
}

uint64_t scale_and_divide(PackedNumber& remainder, uint64_t factor, const PackedNumber& divisor) {
    const uint32_t divisor_bits = packed_bit_length(divisor);
    if (divisor_bits <= 64) {
        // remainder * factor < 2^62 * divisor < 2^126: exact in the wide type.
        const WideUnsigned whole_divisor = bits_from(divisor, 0);
        const WideUnsigned scaled = bits_from(remainder, 0) * factor;
        const WideUnsigned quotient = scaled / whole_divisor;
        set_packed(remainder, scaled - quotient * whole_divisor);
        return static_cast<uint64_t>(quotient);
    }
    // Let t (2^63 <= t < 2^64) be the divisor's bits from bit s on and r'
    // the remainder's; then r' * factor div (t + 1) is never above the
    // quotient q and short of it by less than 1 + (q + 2) / t + factor / t:
    // by at most 1 for a quotient below 10^18, by at most 2 for one below
    // 2^62. The estimate is taken off in the same pass as the scaling.
    const uint32_t shift = divisor_bits - 64;
    const auto divisor_top = static_cast<uint64_t>(bits_from(divisor, shift));
    const WideUnsigned estimate =
        bits_from(remainder, shift) * factor / (static_cast<WideUnsigned>(divisor_top) + 1);
    auto quotient = static_cast<uint64_t>(estimate);
    scale_and_subtract(remainder, factor, divisor, quotient);
    while (!is_below(remainder, divisor)) {
        subtract_packed(remainder, divisor);
        ++quotient;
    }
    return quotient;
}
