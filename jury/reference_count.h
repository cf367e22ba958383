// The first number of a reference file, read as the checkers read it: the
// first token after bytes 0 to 32 (line ends included), at most 32 bytes,
// converted by the text layer's own number conversion. Jury needs it for the
// number of test columns of its results.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// 0 when the text ends (or meets byte 26) before any token, as read_integer
// gives; none when the token is not a number (a checker stops with run-time
// error 106 there).
std::optional<int32_t> first_number_of(std::string_view text);
