// jury solve: not built yet.
#include <iostream>

#include "commands.h"

int run_solve(const SolveOptions&) {
    std::cerr << "jury: команда solve ще не готова\n";
    return exit_cannot_work;
}
