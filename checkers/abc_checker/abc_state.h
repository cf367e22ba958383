// Program-wide state of abc_checker: the answer and the pair of equal
// adjacent blocks found in it. They keep their values from the block test to
// the coloured display of the pair.
#pragma once

#include <cstdint>

#include "short_string.h"
#include "text_file.h"

inline constexpr int answer_capacity = 100;
inline constexpr int answer_length = 75;

extern TextFile answer_file;
extern ShortString answer_text;  // at most answer_capacity bytes
extern uint8_t block_end;        // 1-based position of the last byte of the second block
extern uint8_t block_length;     // length of each block of the pair

// True when the answer is exactly 75 bytes long and no block of it is
// directly followed by an equal block. Otherwise block_end and block_length
// name the pair whose second block ends furthest to the left (both 0 after
// the length test).
bool is_valid_answer();
