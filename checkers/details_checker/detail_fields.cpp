// Field cutting of the details task's lines.
#include "detail_fields.h"

// Fields are cut by shrinking the caller's line in place, front first.
void close_last_field(ShortString& line, uint8_t separator) {
    line = concatenate(line, single_byte_string(separator));
}

ShortString take_field(ShortString& line, uint8_t separator) {
    int16_t position = find_substring(single_byte_string(separator), line);
    // With "12,7," and a comma, position is 3: two bytes are copied, three deleted.
    ShortString field = copy_substring(line, 1, static_cast<int16_t>(position - 1));
    delete_substring(line, 1, position);
    return field;
}
