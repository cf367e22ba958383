// Cutting a line of "DETAILS.ORI" or "DETAILS.SOL" into its fields, as
// details_checker reads them: a reference row is cut at commas, a detail line
// at blanks. Shared by details_checker and the jury tool, which must read the
// reference's rows exactly as the checker does.
#pragma once

#include <cstdint>

#include "short_string.h"

inline constexpr uint8_t row_separator = ',';
inline constexpr uint8_t detail_separator = ' ';

// The line's separator goes after its last field so that it is closed like
// the others; a line of 255 bytes has no room for it.
void close_last_field(ShortString& line, uint8_t separator);

// Cuts the first field off line: the bytes before the first separator,
// which leave the line together with it. Without a separator the field is
// empty and the line stays as it is, so an unclosed tail (a line cut at 255
// bytes) is never taken as a number.
ShortString take_field(ShortString& line, uint8_t separator);
