// Comparing a reference answer line with a contestant's answer line byte by
// byte, and passing over the rest of a reference answer, for root_checker.
//
// Both work on the files' buffered windows in place, so a line of any length
// is judged in one pass and constant memory, yet they leave the files and
// give the characters exactly as the character-at-a-time rules do: read one
// byte of each file (`read_char`), then stop when they differ or either file
// is at a line end (`at_end_of_line`: CR, 26 or the physical end).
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

// Passes over bytes until the reference is at a line end; the CR or 26 there
// stays unread (the next test's `read_integer` passes over a CR LF).
void discard_rest_of_answer_line(TextFile& reference);

// The number of leading positions i below count at which the two runs hold
// the same byte and that byte is neither CR nor 26.
uint32_t length_of_equal_run(const uint8_t* reference, const uint8_t* solution, uint32_t count);
