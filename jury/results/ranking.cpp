// Ranking the contestants: sums, places and the Ukrainian alphabetical order.
#include "ranking.h"

#include <algorithm>
#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace {

// The collator for Ukrainian, made once. Comparing is safe from any thread;
// when ICU has no collator at all, names are ordered by their bytes.
const icu::Collator* ukrainian_collator() {
    // A function-local static is built on the first call, even when several threads arrive
    // together, and a failed creation is kept as null too, so it isn't tried again. The static
    // owns the collator, and callers must not delete the pointer they get.
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale("uk", "UA"), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return collator.get();
}

}  // namespace

bool before_in_alphabet(std::string_view a, std::string_view b) {
    if (const icu::Collator* collator = ukrainian_collator()) {
        UErrorCode status = U_ZERO_ERROR;
        // Bytes that are not UTF-8 compare as U+FFFD.
        UCollationResult order = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                       status);
        // An equal result or a failed comparison falls through to the byte order below, so two
        // different names never tie.
        if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS;
    }
    return a < b;
}

bool rank_standings(std::vector<Standing>& standings) {
    for (Standing& standing : standings) {
        standing.sum = 0;
        bool every_total = true;
        for (const ContestantResult& task : standing.tasks) {
            if (task.total) standing.sum += *task.total;
            else every_total = false;
        }
        // The empty Place only marks the row as placeable. The sort and the grouping below test
        // whether it is there, and the real numbers come once the order is known.
        standing.place = every_total ? std::optional<Place>(Place{}) : std::nullopt;
    }
    std::sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) {
        if (a.place.has_value() != b.place.has_value()) return a.place.has_value();
        if (a.sum != b.sum) return a.sum > b.sum;
        return before_in_alphabet(a.contestant, b.contestant);
    });
    bool all_placed = true;
    // Each pass takes one run of equal sums, from first to last inclusive. Sums 50, 40, 40, 30
    // with all totals known give places 1, 2–3, 2–3 and 4.
    for (size_t first = 0; first < standings.size();) {
        size_t last = first;
        while (last + 1 < standings.size() && standings[last + 1].place.has_value() == standings[first].place.has_value() &&
               standings[last + 1].sum == standings[first].sum) {
            ++last;
        }
        for (size_t k = first; k <= last; ++k) {
            // Indexes start at 0 and places at 1. Placed rows were sorted to the front, so rows
            // without a place never shift these numbers.
            if (standings[k].place) standings[k].place = Place{static_cast<int>(first) + 1, static_cast<int>(last) + 1};
            else all_placed = false;
        }
        first = last + 1;
    }
    return all_placed;
}

std::string place_text(const Place& place) {
    if (place.first == place.last) return std::to_string(place.first);
    return std::to_string(place.first) + "\u2013" + std::to_string(place.last);
}
