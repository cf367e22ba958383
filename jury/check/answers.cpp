// The answers of the three tasks.
#include "answers.h"

#include <ostream>

void write_details_answers(const std::vector<DetailsTestRead>& tests, std::ostream& out) {
    for (const DetailsTestRead& test : tests) {
        std::string line;
        for (int detail : test.schedule) {
            if (!line.empty()) line += ' ';
            line += std::to_string(detail);
        }
        out << line << "\r\n" << test.least_time << "\r\n";
    }
}

namespace {

// Whether word ends in a square ww: every other block of it was already
// tested when the word was shorter.
bool ends_in_square(const std::string& word) {
    const size_t length = word.size();
    for (size_t half = 1; 2 * half <= length; ++half) {
        if (word.compare(length - half, half, word, length - 2 * half, half) == 0) return true;
    }
    return false;
}

}  // namespace

std::string abc_answer() {
    constexpr size_t answer_length = 75;
    // Depth-first over the letters in order; square-free words over three
    // letters go on for ever, so the search never runs dry.
    std::string word;
    char next = 'a';
    while (word.size() < answer_length) {
        if (next > 'c') {
            next = static_cast<char>(word.back() + 1);
            word.pop_back();
            continue;
        }
        word.push_back(next);
        if (ends_in_square(word)) {
            word.pop_back();
            ++next;
        } else {
            next = 'a';
        }
    }
    return word;
}
