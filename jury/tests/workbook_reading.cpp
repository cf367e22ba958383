// Reading a workbook back through openpyxl for the XLSX tests.
#include "workbook_reading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "program_run.h"

#ifndef READ_XLSX_SCRIPT
#error "READ_XLSX_SCRIPT must name read_xlsx.py"
#endif

namespace {
// Both functions start this one interpreter, so a yes from `openpyxl_present` holds for
// `read_workbook` too.
constexpr const char* debian_python = "/usr/bin/python3";
}

// A missing interpreter answers false before any process is started; a failed import shows as a
// non-zero exit code.
bool openpyxl_present() {
    if (access(debian_python, X_OK) != 0) return false;
    ProgramRun run = run_without_terminal(debian_python, make_scratch_folder(), {"-c", "import openpyxl"});
    return run.exit_code == 0;
}

// EXPECT_EQ records the failure but does not return, so the second test of the exit code keeps a
// failed run's output from the parser, which throws on malformed JSON.
nlohmann::json read_workbook(const std::string& file) {
    ProgramRun read = run_without_terminal(debian_python, make_scratch_folder(), {READ_XLSX_SCRIPT, file});
    EXPECT_EQ(read.exit_code, 0) << read.standard_error;
    if (read.exit_code != 0) return nlohmann::json::array();
    return nlohmann::json::parse(read.standard_output);
}
