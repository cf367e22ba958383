// The property of every line: for each N from 1 to 65535 and each D from 0
// to 20, the line is the square root of N cut off after D places, checked
// against its definition. `make test` runs a fixed sample of N; the whole
// sweep is the separate executable root_solver_sweep_tests, run by the
// target root_solver_sweep.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "solver_run.h"
#include "truncated_root_oracle.h"

namespace {

// One run with a test for each of the radicands at the given places; every
// line is checked against the definition of the truncated root.
void check_sweep(const std::vector<uint32_t>& radicands, uint32_t places) {
    std::vector<std::string> data = {std::to_string(radicands.size())};
    for (uint32_t n : radicands) {
        data.push_back(std::to_string(n));
        data.push_back(std::to_string(places));
    }
    const SolverRun result = run_solver(lines(data));
    expect_normal_end(result);
    const std::vector<std::string> written = split_lines(result.solution);
    ASSERT_EQ(written.size(), radicands.size());
    int faults = 0;
    for (size_t i = 0; i < radicands.size() && faults < 10; ++i) {
        const std::string fault = check_truncated_root(radicands[i], places, written[i]);
        if (!fault.empty()) {
            ADD_FAILURE() << "N " << radicands[i] << " D " << places << ": " << written[i] << " " << fault;
            ++faults;
        }
    }
}

#ifndef ROOT_SOLVER_WHOLE_SWEEP
std::vector<uint32_t> sweep_sample() {
    std::vector<uint32_t> radicands;
    for (uint32_t n = 1; n <= 300; ++n) radicands.push_back(n);
    for (uint32_t root : {16u, 64u, 100u, 128u, 181u, 255u}) {
        for (uint32_t n : {root * root - 1, root * root, root * root + 1}) radicands.push_back(n);
    }
    for (uint32_t bit = 9; bit < 16; ++bit) {
        for (uint32_t n : {(1u << bit) - 1, 1u << bit, (1u << bit) + 1}) radicands.push_back(n);
    }
    radicands.push_back(65534);
    radicands.push_back(65535);
    std::mt19937 generator(21);
    for (int i = 0; i < 300; ++i) radicands.push_back(1 + generator() % 65535);
    return radicands;
}

TEST(RootSolverSweep, ASampleOfRadicandsAtZeroTo20Places) {
    const std::vector<uint32_t> radicands = sweep_sample();
    for (uint32_t places = 0; places <= 20; ++places) {
        SCOPED_TRACE(places);
        check_sweep(radicands, places);
    }
}
#else
TEST(RootSolverSweep, EveryRadicandAtZeroTo20Places) {
    std::vector<uint32_t> radicands;
    for (uint32_t n = 1; n <= 65535; ++n) radicands.push_back(n);
    for (uint32_t places = 0; places <= 20; ++places) {
        SCOPED_TRACE(places);
        check_sweep(radicands, places);
    }
}
#endif

}  // namespace
