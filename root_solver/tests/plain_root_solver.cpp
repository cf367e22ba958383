// root_solver_plain: the solver with the plain transcription of its
// arithmetic, digits written as they are counted. It reads SQROOT.DAT and
// writes SQROOT.SOL like root_solver and serves as the yardstick of its
// benchmark and the reference of its end-to-end differential test.
#include <cstdint>

#include "console.h"
#include "plain_big_natural.h"
#include "solver_input.h"
#include "solver_state.h"
#include "text_file.h"

namespace {

void solve_test() {
    choose_step_count();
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
