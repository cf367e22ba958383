// Storage of root_solver's program-wide state (zero at start).
#include "solver_state.h"

TextFile data_file;
TextFile output_file;

uint16_t test_count;
uint16_t radicand;
uint16_t decimal_places;
uint16_t bit_length;
uint16_t initial_guess;
uint16_t iteration_count;

BigNatural numerator;
BigNatural denominator;
BigNatural next_numerator;
BigNatural next_denominator;

uint16_t digit_count;
uint8_t decimal_digits[max_decimal_places];
