// jury judge: not built yet.
#include <iostream>

#include "commands.h"

int run_judge(const JudgeOptions&) {
    std::cerr << "jury: команда judge ще не готова\n";
    return exit_cannot_work;
}
