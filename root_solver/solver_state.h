// The program-wide state of root_solver: its two files, the current test and
// the four numbers of the Newton fraction, all zero when the program starts.
// The numbers are reused from test to test; each reset releases the array
// the previous test left in it.
#pragma once

#include <cstdint>

#include "big_natural.h"
#include "text_file.h"

// m = 3 D + (bit_length div 2) + 4 must stay within 16 bits, so no test that
// gets as far as its digits has more decimal places than this.
inline constexpr uint16_t max_decimal_places = (65535 - 4) / 3;

extern TextFile data_file;    // "SQROOT.DAT"
extern TextFile output_file;  // "SQROOT.SOL"

extern uint16_t test_count;
extern uint16_t radicand;        // N
extern uint16_t decimal_places;  // D
extern uint16_t bit_length;      // binary digits of N
extern uint16_t initial_guess;   // 2^(bit_length div 2)
extern uint16_t iteration_count;

extern BigNatural numerator;         // x; the remainder while digits are taken
extern BigNatural denominator;       // y
extern BigNatural next_numerator;    // u: x^2 + N y^2 at the end of a step
extern BigNatural next_denominator;  // t: x^2, then 2 x y

// The subtractions counted for the integer part, then for each digit.
extern uint16_t digit_count;
// The test's decimal digits, found before any byte of its line is written.
extern uint8_t decimal_digits[max_decimal_places];
