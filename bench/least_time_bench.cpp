// The least possible time of DETAILS tests at their largest, n = 50: tables
// of random times (the answer near the lower bound), of equal times, and of
// times that grow along each row (the answer far above it). Prints the mean
// time of one table of each kind, beside the millisecond it must stay well
// under. Built by bench/jury_check_bench.sh.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "least_time.h"

namespace {

double microseconds_per_table(const std::vector<TimeTable>& tables, int rounds) {
    unsigned sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) sum += least_possible_time(tables[round % tables.size()]).time;
    const auto spent = std::chrono::steady_clock::now() - start;
    if (sum == 1) std::puts("");  // keeps the calls from being dropped
    return std::chrono::duration<double, std::micro>(spent).count() / rounds;
}

}  // namespace

int main() {
    std::mt19937 random(20261220);
    std::vector<TimeTable> random_tables(20), equal_tables(1), growing_tables(20);
    for (TimeTable& table : random_tables) {
        table.n = 50;
        for (auto& row : table.time) {
            for (uint16_t& time : row) time = static_cast<uint16_t>(random());
        }
    }
    equal_tables[0].n = 50;
    for (auto& row : equal_tables[0].time) {
        for (uint16_t& time : row) time = 7;
    }
    for (TimeTable& table : growing_tables) {
        table.n = 50;
        for (int m = 0; m < 50; ++m) {
            for (int d = 0; d < 50; ++d) table.time[m][d] = static_cast<uint16_t>(1000 * ((d + m) % 50) + random() % 1000);
        }
    }
    std::printf("least possible time, n = 50    microseconds per table   limit\n");
    std::printf("random times                   %10.1f               1000\n", microseconds_per_table(random_tables, 4000));
    std::printf("all times equal                %10.1f               1000\n", microseconds_per_table(equal_tables, 4000));
    std::printf("times growing along each row   %10.1f               1000\n", microseconds_per_table(growing_tables, 4000));
}
