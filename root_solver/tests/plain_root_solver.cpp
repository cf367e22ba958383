// root_solver_plain: the solver with the plain transcription of its
// arithmetic, digits written as they are counted. It reads SQROOT.DAT and
// writes SQROOT.SOL like root_solver and serves as the yardstick of its
// benchmark and the reference of its end-to-end differential test.
#include <cstdint>

#include "console.h"
#include "plain_big_natural.h"
#include "solver_state.h"
#include "text_file.h"

namespace {

uint16_t read_number_line() {
    const int32_t value = read_integer(data_file);
    skip_line(data_file);
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

uint16_t within_16_bits(uint32_t value) {
    if (value > 65535) run_time_error(215);
    return static_cast<uint16_t>(value);
}

void solve_test() {
    bit_length = 0;
    for (uint16_t rest = radicand; rest != 0; rest = static_cast<uint16_t>(rest >> 1)) ++bit_length;
    initial_guess = static_cast<uint16_t>(1u << (bit_length / 2));
    uint16_t needed = within_16_bits(3u * decimal_places);
    needed = within_16_bits(uint32_t{needed} + bit_length / 2);
    needed = within_16_bits(uint32_t{needed} + 4);
    iteration_count = 0;
    while ((uint32_t{1} << iteration_count) < needed) ++iteration_count;
    plain::set_from_word(numerator, initial_guess);
    plain::set_from_word(denominator, 1);
    plain::set_from_word(next_numerator, 0);
    plain::set_from_word(next_denominator, 0);

    for (uint16_t step = 0; step < iteration_count; ++step) {
        plain::multiply(numerator, numerator, next_denominator);
        plain::multiply(denominator, denominator, next_numerator);
        plain::multiply_by_word(next_numerator, radicand);
        plain::add_to(next_numerator, next_denominator);
        plain::multiply(numerator, denominator, next_denominator);
        plain::multiply_by_word(next_denominator, 2);
        plain::copy_to(next_denominator, denominator);
        plain::copy_to(next_numerator, numerator);
    }

    digit_count = plain::subtract_while_at_most(numerator, denominator);
    write_integer(output_file, digit_count);
    write_char(output_file, '.');
    // The root of 0 is 0, whatever 1 / 2^k the steps left.
    if (radicand == 0) plain::set_from_word(numerator, 0);
    for (uint16_t i = 0; i < decimal_places; ++i) {
        plain::multiply_by_word(numerator, 10);
        digit_count = plain::subtract_while_at_most(numerator, denominator);
        write_integer(output_file, digit_count);
    }
    end_line(output_file);
}

}  // namespace

int main() {
    install_immediate_break();
    open_for_reading(data_file, "SQROOT.DAT");
    create_for_writing(output_file, "SQROOT.SOL");
    test_count = read_number_line();
    for (uint32_t test = 1; test <= test_count; ++test) {
        radicand = read_number_line();
        decimal_places = read_number_line();
        solve_test();
    }
    close_file(data_file);
    close_file(output_file);
    terminate(0);
}
