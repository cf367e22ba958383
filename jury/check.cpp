// jury check: not built yet.
#include <iostream>

#include "commands.h"

int run_check(const CheckOptions&) {
    std::cerr << "jury: команда check ще не готова\n";
    return exit_cannot_work;
}
