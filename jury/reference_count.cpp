// A reading of the first token over bytes in memory: the layer's reader works
// on open files of the current folder and stops the program on a bad number,
// neither of which suits jury.
#include "reference_count.h"

#include "text_file.h"

std::optional<int32_t> first_number_of(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && static_cast<uint8_t>(text[at]) <= 32 && static_cast<uint8_t>(text[at]) != end_of_text) ++at;
    size_t run = 0;
    while (at + run < text.size() && run < 32 && static_cast<uint8_t>(text[at + run]) > 32) ++run;
    if (run == 0) return 0;
    Conversion conversion = convert_number(reinterpret_cast<const uint8_t*>(text.data() + at), static_cast<int>(run));
    if (conversion.error_at != 0) return std::nullopt;
    return conversion.value;
}
