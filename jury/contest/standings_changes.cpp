// Comparing the standings with standings written earlier.
#include "standings_changes.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "judging.h"
#include "ranking.h"
#include "standings_text.h"
#include "visible_text.h"

namespace fs = std::filesystem;

// Reads earlier standings from JSON as texts and reports how the current ones differ from them.
// The reader turns each entry into a contestant, a place and a sum, and one malformed entry
// rejects the whole file. The writer formats the current place and sum the same way and compares
// texts, not numbers. It matches contestants by name, taking each match out of a map, so that
// those left at the end are in the earlier standings only.
std::optional<std::vector<EarlierStanding>> read_earlier_standings(const fs::path& file, std::string& failure) {
    std::optional<std::string> bytes = reference_bytes(file, failure);
    if (!bytes) return std::nullopt;
    const std::string not_standings = shown_path(file) + ": це не таблиця, яку записує jury contest --json";
    // With exceptions turned off, a syntax error comes back as a discarded value, tested just
    // below.
    const nlohmann::json read = nlohmann::json::parse(*bytes, nullptr, false);
    // The order of these tests matters: operator[] on a const object needs the key to exist, so
    // contains comes first.
    if (read.is_discarded() || !read.is_object() || !read.contains("standings") || !read["standings"].is_array()) {
        failure = not_standings;
        return std::nullopt;
    }
    std::vector<EarlierStanding> earlier;
    for (const nlohmann::json& standing : read["standings"]) {
        // An integer sum is required even when sum_text is there and will be used instead.
        if (!standing.is_object() || !standing.contains("contestant") || !standing["contestant"].is_string() ||
            !standing.contains("sum") || !standing["sum"].is_number_integer()) {
            failure = not_standings;
            return std::nullopt;
        }
        EarlierStanding shown;
        shown.contestant = standing["contestant"].get<std::string>();
        // Without a place text the place stays "", which is also how write_changes writes a
        // current standing without a place.
        if (standing.contains("place_text") && standing["place_text"].is_string()) {
            shown.place = standing["place_text"].get<std::string>();
        }
        if (standing.contains("sum_text") && standing["sum_text"].is_string()) {
            shown.sum = standing["sum_text"].get<std::string>();
        } else {
            // Written before the sum's text was kept: an unknown total is
            // a null one.
            bool unknown = false;
            // One null total is enough: a sum of 40 then becomes "40 + ?".
            if (standing.contains("tasks") && standing["tasks"].is_object()) {
                for (const auto& [name, task] : standing["tasks"].items()) {
                    unknown = unknown || (task.is_object() && task.contains("total") && task["total"].is_null());
                }
            }
            shown.sum = std::to_string(standing["sum"].get<long long>()) + (unknown ? " + ?" : "");
        }
        earlier.push_back(std::move(shown));
    }
    return earlier;
}

void write_changes(std::ostream& out, const std::vector<EarlierStanding>& earlier, const ContestResults& results,
                   const std::string& shown_file) {
    constexpr const char* nobody = "—";
    struct Change {
        std::string contestant, old_place, old_sum, new_place, new_sum;
    };
    std::map<std::string, const EarlierStanding*> before;
    // The map points into earlier, which must stay unchanged while it is used; of two entries with
    // one name, the later is kept.
    for (const EarlierStanding& standing : earlier) before[standing.contestant] = &standing;
    std::vector<Change> changes;
    for (const Standing& standing : results.standings) {
        const std::string place = standing.place ? place_text(*standing.place) : "";
        const std::string sum = sum_text(standing);
        const auto found = before.find(standing.contestant);
        // A newcomer gets "—" on the old side, distinct from the "-" shown for someone present
        // without a place.
        if (found == before.end()) {
            changes.push_back({standing.contestant, nobody, nobody, place, sum});
            continue;
        }
        if (found->second->place != place || found->second->sum != sum) {
            changes.push_back({standing.contestant, found->second->place, found->second->sum, place, sum});
        }
        // Erased even when nothing changed, since whatever stays in the map is reported below as
        // gone.
        before.erase(found);
    }
    // Those in the earlier standings only, in their order there.
    for (const EarlierStanding& standing : earlier) {
        if (before.count(standing.contestant) != 0) {
            changes.push_back({standing.contestant, standing.place, standing.sum, nobody, nobody});
        }
    }
    out << '\n';
    if (changes.empty()) {
        out << "Від " << shown_file << " місця й суми не змінилися\n";
        return;
    }
    out << "Змінилося від " << shown_file << " (було → стало):\n";
    std::vector<std::vector<std::string>> lines = {{"учасник", "місце", "сума", "", "місце", "сума"}};
    for (Change& change : changes) {
        // The dash is put in only for display, after the comparison, which relies on "" for no
        // place.
        const auto shown_place = [](const std::string& place) { return place.empty() ? std::string(1, '-') : place; };
        // The earlier file's texts are shown as any outside text is.
        lines.push_back({visible_text(change.contestant), visible_text(shown_place(change.old_place), 40),
                         visible_text(change.old_sum, 40), "→", shown_place(change.new_place), change.new_sum});
    }
    // One width per cell of the heading; every row must have these six cells, the arrow's among
    // them.
    std::vector<int> widths(6, 0);
    for (const auto& line : lines) {
        // Measured by display width, not bytes, as a Cyrillic letter takes two bytes in UTF-8.
        for (size_t k = 0; k < line.size(); ++k) widths[k] = std::max(widths[k], display_width(line[k]));
    }
    for (const auto& line : lines) {
        std::string text;
        for (size_t k = 0; k < line.size(); ++k) {
            if (k > 0) text += "  ";
            // Never negative, as widths[k] is the largest in its column: a width of 7 and a name
            // of 4 leave three spaces.
            const std::string padding(static_cast<size_t>(widths[k] - display_width(line[k])), ' ');
            // Names are padded on the right, the other columns on the left, so that sums line up
            // at their last digit.
            text += k == 0 ? line[k] + padding : padding + line[k];
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    }
}
