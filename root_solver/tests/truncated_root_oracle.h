// An independent check of the solver's lines: a line stands for the number
// Q = (its digits without the point), and it is the square root of N cut
// off after D places exactly when Q^2 <= N 10^(2D) < (Q + 1)^2. The check
// works in base 10^9 on std::vector, nothing shared with the solver.
#pragma once

#include <cstdint>
#include <string>

// "" when line (without its CR LF) is the square root of n truncated after
// d decimal places in the solver's format: the integer part without leading
// zeros, ".", exactly d digits. Otherwise a short description of the fault.
std::string check_truncated_root(uint32_t n, uint32_t d, const std::string& line);
