// The state of abc_checker and its block test.
#include "abc_state.h"

// Brute-force search for adjacent equal blocks that uses the globals themselves as loop counters,
// so returning early leaves the pair's position in them.
TextFile answer_file;
ShortString answer_text;
uint8_t block_end;
uint8_t block_length;

bool is_valid_answer() {
    block_end = 0;
    block_length = 0;
    if (answer_text.length != answer_length) return false;
    for (block_end = 2; block_end <= answer_length; ++block_end) {
        // Longest blocks first: in ABCBC, block_end 5 with block_length 2 compares bytes 2-3 with
        // bytes 4-5.
        for (block_length = block_end / 2; block_length >= 1; --block_length) {
            ShortString first = copy_substring(answer_text, static_cast<int16_t>(block_end - 2 * block_length + 1),
                                               block_length);
            ShortString second = copy_substring(answer_text, static_cast<int16_t>(block_end - block_length + 1),
                                                block_length);
            if (first == second) return false;
        }
    }
    return true;
}
