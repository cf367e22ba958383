// Comparing a reference answer line with a contestant's answer line byte by
// byte, for root_checker.
//
// The comparison works on the files' buffered windows in place, so a line of
// any length is judged in one pass and constant memory, yet it leaves the
// files and gives the characters exactly as the character-at-a-time rules do:
// read one byte of each file (`read_char`), then stop when they differ or
// either file is at a line end (`at_end_of_line`: CR, 26 or the physical
// end). The rest of a reference answer is passed over with the layer's
// `skip_to_line_end`, which leaves its line end for the next points value.
#pragma once

#include <cstdint>

#include "text_file.h"

// The bytes read last from each file; equal only when the lines agreed up to
// the point where the comparison stopped.
struct LastPair {
    uint8_t reference_char;
    uint8_t solution_char;
};

// Reads pairs of bytes, reference first, until the pair differs or either
// file is at a line end after it; the first pair is read before any line-end
// test, so an empty reference line gives its CR (or 26) as reference_char.
// Precondition: `solution` is not at a line end (its line holds a byte).
LastPair compare_answer_lines(TextFile& reference, TextFile& solution);

// The number of leading positions i below count at which the two runs hold
// the same byte and that byte is neither CR nor 26.
uint32_t length_of_equal_run(const uint8_t* reference, const uint8_t* solution, uint32_t count);
