// The test parameters of root_solver: the numbers of SQROOT.DAT, the
// starting guess and the number of Newton steps.
#include "solver_input.h"

#include "console.h"
#include "solver_state.h"
#include "text_file.h"

namespace {

// One step of the 16-bit unsigned arithmetic of m.
uint16_t within_16_bits(uint32_t value) {
    if (value > 65535) run_time_error(215);
    return static_cast<uint16_t>(value);
}

}  // namespace

uint16_t read_number_line() {
    const int32_t value = read_integer(data_file);
    skip_line(data_file);
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

// Each step roughly doubles the correct binary digits, and m bounds the
// digits the test needs, so 2^iteration_count >= m steps suffice.
void choose_step_count() {
    bit_length = 0;
    for (uint16_t rest = radicand; rest != 0; rest = static_cast<uint16_t>(rest >> 1)) ++bit_length;
    initial_guess = static_cast<uint16_t>(1u << (bit_length / 2));

    uint16_t needed = within_16_bits(3u * decimal_places);
    needed = within_16_bits(uint32_t{needed} + bit_length / 2);
    needed = within_16_bits(uint32_t{needed} + 4);
    iteration_count = 0;
    while ((uint32_t{1} << iteration_count) < needed) ++iteration_count;
}
