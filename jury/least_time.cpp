// Binary search over the distinct times; a candidate time is reachable when
// the pairs within it admit a perfect matching (Kuhn's augmenting paths).
#include "least_time.h"

#include <algorithm>
#include <bit>

namespace {

using DetailSet = uint64_t;

struct Matching {
    DetailSet allowed[largest_detail_count];   // per machine: the details within the candidate time
    int machine_of[largest_detail_count];      // per detail: its machine, or -1
    DetailSet visited;

    bool augment(int machine) {
        for (DetailSet open = allowed[machine] & ~visited; open != 0; open = allowed[machine] & ~visited) {
            int detail = std::countr_zero(open);
            visited |= DetailSet{1} << detail;
            if (machine_of[detail] < 0 || augment(machine_of[detail])) {
                machine_of[detail] = machine;
                return true;
            }
        }
        return false;
    }

    // Every machine matched within limit; machine_of then holds a schedule.
    bool perfect_within(const TimeTable& table, uint16_t limit) {
        for (int m = 0; m < table.n; ++m) {
            allowed[m] = 0;
            for (int d = 0; d < table.n; ++d) {
                if (table.time[m][d] <= limit) allowed[m] |= DetailSet{1} << d;
            }
        }
        std::fill(machine_of, machine_of + table.n, -1);
        for (int m = 0; m < table.n; ++m) {
            visited = 0;
            if (!augment(m)) return false;
        }
        return true;
    }
};

}  // namespace

LeastTime least_possible_time(const TimeTable& table) {
    LeastTime result;
    if (table.n <= 0) return result;
    std::vector<uint16_t> times;
    times.reserve(static_cast<size_t>(table.n) * table.n);
    for (int m = 0; m < table.n; ++m) times.insert(times.end(), table.time[m], table.time[m] + table.n);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    // The largest time admits every pair, so it is always reachable.
    Matching matching;
    size_t low = 0, high = times.size() - 1;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (matching.perfect_within(table, times[middle])) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    matching.perfect_within(table, times[low]);
    result.time = times[low];
    result.schedule.assign(static_cast<size_t>(table.n), 0);
    for (int d = 0; d < table.n; ++d) result.schedule[static_cast<size_t>(matching.machine_of[d])] = d + 1;
    return result;
}
