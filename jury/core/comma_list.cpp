// Splitting a command line's list on its commas.
#include "comma_list.h"

std::vector<std::string> comma_separated(std::string_view list) {
    std::vector<std::string> items;
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        // After a trailing comma start equals list.size(), which substr still accepts, so "5,"
        // gives "5" and then an empty last item.
        items.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return items;
        start = comma + 1;
    }
}
