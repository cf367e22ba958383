// The program-wide variables of root_checker, zero at start.
#include "root_checker_state.h"

CheckerFrame<RootCheckerTraits> frame;

int16_t test_worth;
uint8_t reference_char;
uint8_t solution_char;
