// A search over the distinct times, galloping up from a lower bound and then
// by halves; a candidate time is reachable when the pairs within it admit a
// perfect matching (Kuhn's augmenting paths, after a greedy first pass).
#include "least_time.h"

#include <algorithm>
#include <bit>

namespace {

using DetailSet = uint64_t;  // bit d: detail d + 1; n is at most 50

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
        const int n = table.n;
        for (int m = 0; m < n; ++m) {
            DetailSet within = 0;
            for (int d = 0; d < n; ++d) within |= DetailSet{table.time[m][d] <= limit} << d;
            allowed[m] = within;
        }
        // The greedy pass leaves the augmenting paths only for the machines
        // it could not place.
        std::fill(machine_of, machine_of + n, -1);
        DetailSet free_details = (DetailSet{1} << n) - 1;
        DetailSet unplaced = 0;
        for (int m = 0; m < n; ++m) {
            DetailSet open = allowed[m] & free_details;
            if (open == 0) {
                unplaced |= DetailSet{1} << m;
                continue;
            }
            int detail = std::countr_zero(open);
            machine_of[detail] = m;
            free_details &= ~(DetailSet{1} << detail);
        }
        for (; unplaced != 0; unplaced &= unplaced - 1) {
            visited = 0;
            if (!augment(std::countr_zero(unplaced))) return false;
        }
        return true;
    }
};

// The table's distinct times in ascending order, through a bitmap of all
// 65536 values: cheaper than sorting the n x n times.
std::vector<uint16_t> distinct_times(const TimeTable& table) {
    std::vector<uint64_t> present(65536 / 64, 0);
    for (int m = 0; m < table.n; ++m) {
        for (int d = 0; d < table.n; ++d) present[table.time[m][d] >> 6] |= uint64_t{1} << (table.time[m][d] & 63);
    }
    std::vector<uint16_t> times;
    times.reserve(static_cast<size_t>(table.n) * table.n);
    for (size_t word = 0; word < present.size(); ++word) {
        for (uint64_t bits = present[word]; bits != 0; bits &= bits - 1) {
            times.push_back(static_cast<uint16_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits))));
        }
    }
    return times;
}

// No schedule is quicker than the slowest machine's or detail's quickest
// pair.
uint16_t lower_bound_of_least_time(const TimeTable& table) {
    uint16_t bound = 0;
    for (int k = 0; k < table.n; ++k) {
        uint16_t row_least = UINT16_MAX, column_least = UINT16_MAX;
        for (int j = 0; j < table.n; ++j) {
            row_least = std::min(row_least, table.time[k][j]);
            column_least = std::min(column_least, table.time[j][k]);
        }
        bound = std::max({bound, row_least, column_least});
    }
    return bound;
}

}  // namespace

LeastTime least_possible_time(const TimeTable& table) {
    LeastTime result;
    if (table.n <= 0) return result;
    const std::vector<uint16_t> times = distinct_times(table);

    // The largest time admits every pair, so it is always reachable.
    Matching matching;
    size_t low = static_cast<size_t>(std::lower_bound(times.begin(), times.end(), lower_bound_of_least_time(table)) -
                                     times.begin());
    size_t high = times.size() - 1;
    // The least time of most tables lies just above that bound: gallop up
    // from it, then search the last gap by halves.
    for (size_t step = 1; low < high; step *= 2) {
        size_t probe = std::min(high, low + step - 1);
        if (matching.perfect_within(table, times[probe])) {
            high = probe;
            break;
        }
        low = probe + 1;
    }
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
