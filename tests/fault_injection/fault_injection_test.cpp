// Every failing system call of the text layer, tried. Each of the four
// programs runs on a small right input under strace, and the n-th call of
// openat, read, write, newfstatat and close is made to fail, for every n
// the run reaches, with each error number the layer treats in its own way
// (ENOENT, EACCES, EISDIR, EIO, ENOSPC, EINTR, EAGAIN); a write is also cut
// short (by a shim) and made to take nothing. Runs that stop reach more
// calls, which fail in their turn: the write of the run-time error report,
// the cut-back of SQROOT.SOL (ftruncate), the rest of a write cut short
// (ENOSPC: the last room on a disk); and a write is interrupted by SIGTERM.
// The system's other error numbers are tried on the open of each input.
//
// Each run is held against what the layer promises: the run-time error the
// error number stands for, with its one-line report and that exit code, or
// the program going on as if nothing had happened where the layer tries
// again; SQROOT.SOL holding only whole lines of root_solver's answer, and
// untouched when SQROOT.DAT could not be opened; no sanitizer report; under
// a pseudo-terminal, the terminal's modes restored.
//
// Only the calls on the program's own files, its standard output and error
// and /dev/tty are counted and made to fail (strace -P): the dynamic
// loader's and the sanitizer runtime's calls before main are left alone.
//
// The ordinary run takes a fixed sample (the first, second, middle and last
// two calls of each kind); FAULT_INJECTION_ALL=1 takes every call. Each test
// writes its counts to FAULT_INJECTION_COUNTS_DIR.
//
// Test-only code: std::string etc. are fine here.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// The calls counted, as strace names them; newfstatat is how the C library
// carries out fstat.
constexpr const char* traced_calls = "openat,read,write,fstat,newfstatat,ftruncate,close";
const std::vector<std::string> error_names = {"ENOENT", "EACCES", "EISDIR", "EIO", "ENOSPC", "EINTR", "EAGAIN"};
const std::string short_write = "short";
// A write that returns 0: the system took nothing and named no error.
const std::string nothing_taken = "nothing";
// A write that SIGTERM interrupts, before it takes anything.
const std::string cut_by_sigterm = "SIGTERM";
// LeakSanitizer cannot work in a traced process; the shim comes before the
// sanitizer runtime in the list of libraries.
const std::string sanitizer_options = "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0";

// The layer's number for an error (error_number_of).
int error_number_of(const std::string& error) {
    static const std::map<std::string, int> numbers = {
        {"ENOENT", 2}, {"EACCES", 5}, {"EISDIR", 5}, {"EIO", 162}, {"ENOSPC", 101}, {"EAGAIN", 162}};
    return numbers.at(error);
}

// What a file means to the program.
enum class Role { input, answer, output, console, report, terminal, other };

struct ProgramUnderTest {
    std::string name;
    std::string path;
    std::vector<std::pair<std::string, std::string>> files;  // fixture files: name, bytes
    std::string input_name;   // opened with open_for_reading: a failure stops the program
    std::string answer_name;  // opened with try_open_for_reading, "" for none
    std::string output_name;  // created and written, "" for none
};

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Eight tests whose lines cross the 128-byte blocks in which SQROOT.SOL is
// handed to the system, so that a stop finds part of a line on the disk.
// Blanks after the seventh test's N (the rest of its line is passed over)
// put the rest in a second read window: a failing second read comes after
// six lines, the first block of them already handed over.
std::string solver_data() {
    return "8\r\n2\r\n40\r\n3\r\n30\r\n65535\r\n10\r\n0\r\n5\r\n16384\r\n3\r\n10\r\n60\r\n5" +
           std::string(140000, ' ') + "\r\n80\r\n7\r\n50\r\n";
}

// What a previous run left in SQROOT.SOL: no line of root_solver's answer.
const char old_answer[] = "old answer\r\n";

const std::vector<ProgramUnderTest>& programs() {
    static const std::vector<ProgramUnderTest> all = {
        {"root_solver", ROOT_SOLVER_PATH,
         {{"SQROOT.DAT", solver_data()}, {"SQROOT.SOL", old_answer}}, "SQROOT.DAT", "", "SQROOT.SOL"},
        {"root_checker", ROOT_CHECKER_PATH,
         {{"SQROOT.ORI", file_bytes(EXAMPLES_DIR "/contest/sqroot/SQROOT.ORI")},
          {"SQROOT.SOL", file_bytes(EXAMPLES_DIR "/contest/room/sample/SQROOT.SOL")}},
         "SQROOT.ORI", "SQROOT.SOL", ""},
        {"details_checker", DETAILS_CHECKER_PATH,
         {{"DETAILS.ORI", file_bytes(EXAMPLES_DIR "/contest/details/DETAILS.ORI")},
          {"DETAILS.SOL", file_bytes(EXAMPLES_DIR "/contest/room/sample/DETAILS.SOL")}},
         "DETAILS.ORI", "DETAILS.SOL", ""},
        {"abc_checker", ABC_CHECKER_PATH,
         {{"ABC.SOL", file_bytes(EXAMPLES_DIR "/contest/room/accepted/ABC.SOL")}}, "ABC.SOL", "", ""},
    };
    return all;
}

const ProgramUnderTest& program_named(const std::string& name) {
    for (const ProgramUnderTest& program : programs()) {
        if (program.name == name) return program;
    }
    throw std::runtime_error("no program " + name);
}

// One call made to fail: the number-th call of `call` among those counted,
// with error (an errno name, or "short" for a write cut short).
struct Injection {
    std::string call;
    int number;
    std::string error;
};

std::string describe(const std::vector<Injection>& injections) {
    std::string text;
    for (const Injection& injection : injections) {
        if (!text.empty()) text += " + ";
        text += injection.call + " #" + std::to_string(injection.number) + " " + injection.error;
    }
    return text.empty() ? "nothing injected" : text;
}

struct Outcome {
    int exit_code = -1;
    int signal_number = 0;
    std::string standard_output;
    std::string standard_error;
    bool output_exists = false;
    std::string output;  // the output file's bytes
    std::string trace;   // strace's log, when asked for
};

// One call as strace logged it.
struct TracedCall {
    std::string call;
    int number;  // among the calls of the same name, from 1
    Role role;
    long result;
};

// A run of the program under strace in a folder of its own. strace itself
// works in the folder above it, so that the bare file names it is given
// stay bare (it would otherwise resolve them and say so on standard error).
class Runner {
public:
    explicit Runner(const ProgramUnderTest& program)
        : program_(program), root_(make_scratch_folder()), folder_(root_ + "/run") {}

    const std::string& folder() const { return folder_; }
    const std::string& root() const { return root_; }

    void prepare_folder(bool with_answer = true) const {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& [name, bytes] : program_.files) {
            if (!with_answer && name == program_.answer_name) continue;
            write_file(folder_, name, bytes);
        }
    }

    // The strace command line, from its own name to the program's.
    std::vector<std::string> command(const std::vector<Injection>& injections, const std::string& trace_path) const {
        std::vector<std::string> words = {STRACE_PATH, "-f", "-qq", "-y", "-s", "0",
                                          "-o", trace_path, "-e", std::string("trace=") + traced_calls};
        // Stopping the program only at the counted calls saves most of the
        // time; strace then cannot deliver a signal with a call, though.
        bool with_signal = false;
        for (const Injection& injection : injections) with_signal |= injection.error == cut_by_sigterm;
        if (!with_signal) words.push_back("--seccomp-bpf");
        auto watch = [&words](const std::string& path) {
            words.push_back("-P");
            words.push_back(path);
        };
        watch("/dev/tty");
        watch(folder_ + "/standard_output");
        watch(folder_ + "/standard_error");
        for (const std::string& name : {program_.input_name, program_.answer_name, program_.output_name}) {
            if (name.empty()) continue;
            watch(name);
            watch(folder_ + "/" + name);
        }
        for (const Injection& injection : injections) {
            if (injection.error == short_write) {
                words.insert(words.end(), {"-E", std::string("LD_PRELOAD=") + SHORT_WRITE_SHIM_PATH, "-E",
                                           "FAULT_INJECTION_SHORT_WRITE=" + std::to_string(injection.number)});
                continue;
            }
            std::string what = ":error=" + injection.error;
            if (injection.error == nothing_taken) what = ":retval=0";
            if (injection.error == cut_by_sigterm) what = ":error=EINTR:signal=SIGTERM";
            words.push_back("-e");
            words.push_back("inject=" + injection.call + what + ":when=" + std::to_string(injection.number));
        }
        words.insert(words.end(), {"--", "env", "-C", folder_, program_.path});
        return words;
    }

    Outcome run(const std::vector<Injection>& injections, bool with_trace = false, bool with_answer = true) const {
        SCOPED_TRACE(program_.name + ", " + describe(injections));
        prepare_folder(with_answer);
        const std::string trace_path = with_trace ? root_ + "/trace" : "/dev/null";
        const std::vector<std::string> words = command(injections, trace_path);
        UnattendedRun settings;
        settings.arguments.assign(words.begin() + 1, words.end());
        settings.time_limit_ms = 60000;
        settings.environment = {sanitizer_options};
        // Files, not pipes: strace -P knows the standard streams by their paths.
        settings.standard_output_file = folder_ + "/standard_output";
        settings.standard_error_file = folder_ + "/standard_error";
        const ProgramRun ran = run_without_terminal(STRACE_PATH, root_, settings);

        Outcome outcome;
        outcome.exit_code = ran.exit_code;
        outcome.signal_number = ran.signal_number;
        outcome.standard_output = ran.standard_output;
        outcome.standard_error = ran.standard_error;
        if (!program_.output_name.empty()) {
            outcome.output_exists = fs::exists(folder_ + "/" + program_.output_name);
            if (outcome.output_exists) outcome.output = file_bytes(folder_ + "/" + program_.output_name);
        }
        if (with_trace) outcome.trace = file_bytes(trace_path);
        return outcome;
    }

    // The counted calls of a traced run, in order.
    std::vector<TracedCall> calls_of(const Outcome& outcome) const {
        std::vector<TracedCall> calls;
        std::map<std::string, int> counts;
        std::istringstream lines(outcome.trace);
        std::string line;
        static const std::regex call_line(R"(^\d+\s+(\w+)\((.*)\) += (-?\d+).*$)");
        std::smatch parts;
        while (std::getline(lines, line)) {
            if (!std::regex_match(line, parts, call_line)) continue;
            TracedCall call;
            call.call = parts[1];
            call.number = ++counts[call.call];
            call.result = std::stol(parts[3]);
            call.role = role_of(call.call, parts[2]);
            calls.push_back(call);
        }
        return calls;
    }

private:
    Role role_of_name(const std::string& name) const {
        if (name == "/dev/tty" || name.rfind("/dev/pts/", 0) == 0) return Role::terminal;
        if (name == folder_ + "/standard_output") return Role::report;
        if (name == folder_ + "/standard_error") return Role::console;
        for (const auto& [file, role] : {std::pair{program_.input_name, Role::input},
                                         std::pair{program_.answer_name, Role::answer},
                                         std::pair{program_.output_name, Role::output}}) {
            if (!file.empty() && (name == file || name == folder_ + "/" + file)) return role;
        }
        return Role::other;
    }

    // openat names its file in quotes; the other calls name a descriptor,
    // which -y follows with its path in angle brackets.
    Role role_of(const std::string& call, const std::string& arguments) const {
        if (call == "openat") {
            const size_t open_quote = arguments.find('"');
            const size_t close_quote = arguments.find('"', open_quote + 1);
            return role_of_name(arguments.substr(open_quote + 1, close_quote - open_quote - 1));
        }
        const size_t open_bracket = arguments.find('<');
        const size_t close_bracket = arguments.find('>', open_bracket + 1);
        if (open_bracket == std::string::npos) return Role::other;
        return role_of_name(arguments.substr(open_bracket + 1, close_bracket - open_bracket - 1));
    }

    const ProgramUnderTest& program_;
    std::string root_;
    std::string folder_;
};

// strace needs ptrace, which a container may refuse: then the tests are
// skipped rather than failed.
bool strace_can_trace() {
    static const bool can = [] {
        if (access(STRACE_PATH, X_OK) != 0) return false;
        const std::string command = std::string(STRACE_PATH) + " -f -qq -o /dev/null -e inject=openat:error=EIO:when=1"
                                    " -e trace=openat -P /nonexistent -- /bin/true >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }();
    return can;
}

bool full_sweep() {
    const char* all = std::getenv("FAULT_INJECTION_ALL");
    return all != nullptr && std::strcmp(all, "1") == 0;
}

// The call numbers tried out of count: all of them in the full sweep, else
// the first two, the middle one and the last two.
std::vector<int> numbers_to_try(int count) {
    std::vector<int> numbers;
    for (int number = 1; number <= count; ++number) {
        if (full_sweep() || number <= 2 || number == (count + 1) / 2 || number >= count - 1) numbers.push_back(number);
    }
    return numbers;
}

// What an injected run must come to.
struct Expectation {
    enum Kind { same, stop, answer_missing, console_text_lost } kind = same;
    int error_number = 0;           // stop: the exit code and the report's number
    bool output_untouched = false;  // stop: SQROOT.SOL as the previous run left it
    size_t lost_offset = 0;         // console_text_lost: where the lost bytes were in the console text
    size_t lost_count = 0;
    bool report_lost = false;       // the report's own write failed: standard output empty
    bool output_may_keep_part = false;  // the cut-back itself failed: part of a line may remain
};

bool is_prefix(const std::string& prefix, const std::string& whole) {
    return whole.compare(0, prefix.size(), prefix) == 0;
}

// The bytes are a run of whole lines from the start of answer.
bool is_whole_lines_of(const std::string& bytes, const std::string& answer) {
    if (!is_prefix(bytes, answer)) return false;
    return bytes.empty() || (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
}

bool shows_sanitizer_report(const std::string& text) {
    return text.find("Sanitizer") != std::string::npos || text.find("runtime error:") != std::string::npos;
}

// The reference runs a case is held against.
struct References {
    Outcome right;           // nothing injected
    Outcome answer_missing;  // the answer file absent (checkers with one)
};

void check_outcome(const std::string& label, const Outcome& run, const Expectation& expected,
                   const References& references) {
    SCOPED_TRACE(label);
    EXPECT_EQ(run.signal_number, 0);
    EXPECT_FALSE(shows_sanitizer_report(run.standard_error)) << run.standard_error;
    const Outcome& right = references.right;
    switch (expected.kind) {
        case Expectation::same:
        case Expectation::console_text_lost: {
            EXPECT_EQ(run.exit_code, right.exit_code);
            EXPECT_EQ(run.standard_output, right.standard_output);
            EXPECT_EQ(run.output, right.output);
            std::string console = right.standard_error;
            if (expected.kind == Expectation::console_text_lost) console.erase(expected.lost_offset, expected.lost_count);
            EXPECT_EQ(run.standard_error, console);
            break;
        }
        case Expectation::answer_missing:
            EXPECT_EQ(run.exit_code, references.answer_missing.exit_code);
            EXPECT_EQ(run.standard_output, references.answer_missing.standard_output);
            EXPECT_EQ(run.standard_error, references.answer_missing.standard_error);
            break;
        case Expectation::stop: {
            EXPECT_EQ(run.exit_code, expected.error_number);
            if (expected.report_lost) {
                EXPECT_EQ(run.standard_output, "");
            } else {
                char number[8];
                std::snprintf(number, sizeof number, "%03d", expected.error_number);
                const std::regex report(std::string("Runtime error ") + number + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
                EXPECT_TRUE(std::regex_match(run.standard_output, report)) << run.standard_output;
            }
            EXPECT_TRUE(is_prefix(run.standard_error, right.standard_error)) << run.standard_error;
            if (expected.output_untouched) {
                EXPECT_TRUE(run.output_exists);
                EXPECT_EQ(run.output, old_answer);
            } else if (expected.output_may_keep_part) {
                EXPECT_TRUE(is_prefix(run.output, right.output)) << run.output;
            } else if (right.output_exists) {
                EXPECT_TRUE(is_whole_lines_of(run.output, right.output)) << run.output;
            }
            break;
        }
    }
}

// What failing the call with error must come to.
Expectation expectation_for(const TracedCall& call, const std::string& error, size_t console_offset,
                            bool before_output_created) {
    Expectation expected;
    const bool retried = error == "EINTR" || error == short_write || (error == nothing_taken && call.role != Role::output);
    if (call.role == Role::terminal) return expected;  // without a terminal its open fails anyway
    if (call.role == Role::console || call.role == Role::report) {
        // Console text is written whole, waiting for room where it must;
        // text the system refuses is lost, and the program goes on.
        if (!retried && error != "EAGAIN") {
            expected.kind = Expectation::console_text_lost;
            expected.lost_offset = console_offset;
            expected.lost_count = static_cast<size_t>(call.result);
        }
        return expected;
    }
    if (retried) return expected;
    if (call.role == Role::answer && call.call != "read") {
        expected.kind = Expectation::answer_missing;
        return expected;
    }
    expected.kind = Expectation::stop;
    expected.error_number = error == nothing_taken ? 101 : error_number_of(error);
    expected.output_untouched = before_output_created;
    return expected;
}

struct Counts {
    int calls = 0;
    int cases = 0;
};

void record_counts(const std::string& program, const std::string& call, const Counts& counts) {
    std::printf("%s %s: %d calls, %d injected runs\n", program.c_str(), call.c_str(), counts.calls, counts.cases);
    fs::create_directories(FAULT_INJECTION_COUNTS_DIR);
    std::ofstream out(std::string(FAULT_INJECTION_COUNTS_DIR) + "/" + program + "-" + call + ".txt");
    out << program << " " << call << " " << counts.calls << " " << counts.cases << (full_sweep() ? " all" : " sample")
        << "\n";
}

struct SweepCase {
    std::string program;
    std::string call;  // "openat", "read", "write", "newfstatat" or "close"
};

void PrintTo(const SweepCase& sweep, std::ostream* out) { *out << sweep.program << " " << sweep.call; }

std::string sweep_name(const testing::TestParamInfo<SweepCase>& info) {
    return info.param.program + "_" + info.param.call;
}

class FaultInjection : public testing::TestWithParam<SweepCase> {
protected:
    void SetUp() override {
        if (!strace_can_trace()) GTEST_SKIP() << "strace is not installed or may not trace here";
    }
};

References reference_runs(const Runner& runner, const ProgramUnderTest& program) {
    References references;
    references.right = runner.run({}, true);
    EXPECT_EQ(references.right.exit_code, 0) << references.right.standard_output << references.right.standard_error;
    EXPECT_FALSE(shows_sanitizer_report(references.right.standard_error));
    if (!program.answer_name.empty()) references.answer_missing = runner.run({}, false, false);
    return references;
}

// Failing each call of one kind with each error.
TEST_P(FaultInjection, EachCallFailsInTurn) {
    const ProgramUnderTest& program = program_named(GetParam().program);
    const std::string& kind = GetParam().call;
    Runner runner(program);
    const References references = reference_runs(runner, program);
    const std::vector<TracedCall> calls = runner.calls_of(references.right);
    ASSERT_FALSE(calls.empty()) << references.right.trace;
    for (const TracedCall& call : calls) {
        ASSERT_NE(call.role, Role::other) << call.call << " #" << call.number << " on a file the test does not know";
    }

    Counts counts;
    size_t console_offset = 0;
    bool output_created = false;
    std::vector<int> chosen;
    int calls_of_kind = 0;
    for (const TracedCall& call : calls) calls_of_kind += call.call == kind;
    chosen = numbers_to_try(calls_of_kind);
    for (const TracedCall& call : calls) {
        const bool before_output_created = !program.output_name.empty() && !output_created;
        if (call.call == "openat" && call.role == Role::output) output_created = true;
        const size_t offset = console_offset;
        if (call.call == "write" && call.role == Role::console) console_offset += static_cast<size_t>(call.result);
        if (call.call != kind) continue;
        ++counts.calls;
        if (std::find(chosen.begin(), chosen.end(), call.number) == chosen.end()) continue;
        std::vector<std::string> errors = error_names;
        if (kind == "write") errors.insert(errors.end(), {short_write, nothing_taken});
        for (const std::string& error : errors) {
            const std::vector<Injection> injections = {{kind, call.number, error}};
            const Outcome run = runner.run(injections);
            ++counts.cases;
            check_outcome(program.name + ", " + describe(injections), run,
                          expectation_for(call, error, offset, before_output_created), references);
        }
    }
    record_counts(program.name, kind, counts);
}

// The calls only a stop reaches: the write of the run-time error report,
// and for root_solver the cut-back of SQROOT.SOL to its whole lines and a
// full disk right after a write cut short.
class StopFaultInjection : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!strace_can_trace()) GTEST_SKIP() << "strace is not installed or may not trace here";
    }
};

TEST_P(StopFaultInjection, CallsOfAStopFailInTurn) {
    const ProgramUnderTest& program = program_named(GetParam());
    Runner runner(program);
    const References references = reference_runs(runner, program);
    const std::vector<TracedCall> calls = runner.calls_of(references.right);

    // Stops to start from: each failing read of the input, and for
    // root_solver each failing write of its answer.
    std::vector<Injection> stops;
    for (const TracedCall& call : calls) {
        if (call.call == "read" && call.role == Role::input) stops.push_back({"read", call.number, "EIO"});
        if (call.call == "write" && call.role == Role::output) stops.push_back({"write", call.number, "EIO"});
    }
    ASSERT_FALSE(stops.empty());
    Counts report_counts;
    Counts cut_counts;
    Counts full_disk_counts;
    Counts signal_counts;
    for (const Injection& stop : stops) {
        Outcome stopped = runner.run({stop}, true);
        Expectation expected;
        expected.kind = Expectation::stop;
        expected.error_number = error_number_of(stop.error);
        check_outcome(program.name + ", " + describe({stop}), stopped, expected, references);
        std::map<std::string, int> later_calls;
        for (const TracedCall& call : runner.calls_of(stopped)) {
            if (call.call == "write" && call.role == Role::report) later_calls["report"] = call.number;
            if (call.call == "ftruncate") later_calls["ftruncate"] = call.number;
        }
        ASSERT_TRUE(later_calls.count("report")) << stopped.trace;
        for (const auto& [what, number] : later_calls) {
            // strace fails one set of calls per kind: the report's write is
            // tried after the stops of a read.
            if (what == "report" && stop.call == "write") continue;
            Counts& counts = what == "report" ? report_counts : cut_counts;
            ++counts.calls;
            std::vector<std::string> errors = error_names;
            if (what == "report") errors.push_back(short_write);
            for (const std::string& error : errors) {
                const std::vector<Injection> injections = {stop, {what == "report" ? "write" : "ftruncate", number, error}};
                Expectation later = expected;
                const bool retried = error == "EINTR" || error == short_write || (what == "report" && error == "EAGAIN");
                if (what == "report") later.report_lost = !retried;
                if (what == "ftruncate") later.output_may_keep_part = !retried;
                ++counts.cases;
                check_outcome(program.name + ", " + describe(injections), runner.run(injections), later, references);
            }
        }
        // A signal that ends root_solver in the middle of a write: the end
        // is the signal's, and the file keeps its whole lines.
        if (stop.call == "write") {
            const std::vector<Injection> injections = {{"write", stop.number, cut_by_sigterm}};
            const Outcome ended = runner.run(injections);
            SCOPED_TRACE(program.name + ", " + describe(injections));
            EXPECT_EQ(ended.signal_number, SIGTERM) << ended.exit_code;
            EXPECT_EQ(ended.standard_output, "");
            EXPECT_TRUE(is_whole_lines_of(ended.output, references.right.output)) << ended.output;
            ++signal_counts.calls;
            ++signal_counts.cases;
        }
        // The last room on a disk: a write cut short, and the rest refused.
        if (stop.call == "write") {
            const std::vector<Injection> injections = {{"write", stop.number, short_write},
                                                       {"write", stop.number + 1, "ENOSPC"}};
            Expectation full_disk;
            full_disk.kind = Expectation::stop;
            full_disk.error_number = 101;
            ++full_disk_counts.calls;
            ++full_disk_counts.cases;
            check_outcome(program.name + ", " + describe(injections), runner.run(injections), full_disk, references);
        }
    }
    record_counts(program.name, "write-of-report", report_counts);
    if (!program.output_name.empty()) {
        record_counts(program.name, "ftruncate", cut_counts);
        record_counts(program.name, "short-write-then-ENOSPC", full_disk_counts);
        record_counts(program.name, "write-cut-by-SIGTERM", signal_counts);
    }
}

// A sample of the failures under a pseudo-terminal: a stop, and the
// terminal itself failing, each end puts the terminal's modes back.
struct TerminalCase {
    std::string program;
    Injection injection;
    int exit_code;  // 0: the program goes on to its normal end
};

void PrintTo(const TerminalCase& test, std::ostream* out) {
    *out << test.program << " " << describe({test.injection});
}

std::string terminal_case_name(const testing::TestParamInfo<TerminalCase>& info) {
    return info.param.program + "_" + info.param.injection.call + std::to_string(info.param.injection.number) + "_" +
           info.param.injection.error;
}

class TerminalFaultInjection : public testing::TestWithParam<TerminalCase> {
protected:
    void SetUp() override {
        if (!strace_can_trace()) GTEST_SKIP() << "strace is not installed or may not trace here";
    }
};

TEST_P(TerminalFaultInjection, TerminalIsRestored) {
    const TerminalCase& test = GetParam();
    const ProgramUnderTest& program = program_named(test.program);
    Runner runner(program);
    runner.prepare_folder();
    std::vector<std::string> words = runner.command({test.injection}, "/dev/null");
    TerminalScript script;
    script.arguments.assign(words.begin() + 1, words.end());
    script.environment = {sanitizer_options};
    const ProgramRun run = run_under_terminal(STRACE_PATH, runner.root(), script);
    EXPECT_EQ(run.signal_number, 0);
    EXPECT_EQ(run.exit_code, test.exit_code) << run.standard_output << run.standard_error;
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_FALSE(shows_sanitizer_report(run.standard_error)) << run.standard_error;
    if (test.exit_code == 0) {
        EXPECT_EQ(run.standard_output, "");
    } else {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", test.exit_code);
        EXPECT_TRUE(std::regex_match(run.standard_output,
                                     std::regex(std::string("Runtime error ") + number + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
            << run.standard_output;
    }
}

// The first openat of a checker is /dev/tty's; its first writes go to the
// terminal.
INSTANTIATE_TEST_SUITE_P(
    Programs, TerminalFaultInjection,
    testing::Values(TerminalCase{"root_solver", {"write", 1, "ENOSPC"}, 101},
                    TerminalCase{"root_solver", {"read", 1, "EIO"}, 162},
                    TerminalCase{"root_checker", {"read", 1, "EIO"}, 162},
                    TerminalCase{"root_checker", {"read", 2, "EISDIR"}, 5},
                    TerminalCase{"root_checker", {"openat", 1, "EACCES"}, 0},
                    TerminalCase{"root_checker", {"write", 3, "EIO"}, 0},
                    TerminalCase{"root_checker", {"write", 2, "EINTR"}, 0},
                    // The key wait's read of the terminal: a failure ends the wait.
                    TerminalCase{"root_checker", {"read", 3, "EIO"}, 0},
                    TerminalCase{"details_checker", {"read", 3, "EAGAIN"}, 0},
                    TerminalCase{"details_checker", {"read", 2, "EIO"}, 162},
                    TerminalCase{"details_checker", {"newfstatat", 1, "EACCES"}, 5},
                    TerminalCase{"details_checker", {"write", 4, "EAGAIN"}, 0},
                    TerminalCase{"abc_checker", {"read", 1, "EIO"}, 162},
                    TerminalCase{"abc_checker", {"close", 1, "EIO"}, 162},
                    TerminalCase{"abc_checker", {"write", 1, "short"}, 0}),
    terminal_case_name);

// The rest of the system's errors the layer names, each on the first open
// of the program's input.
TEST_P(StopFaultInjection, EachErrorOfTheSystemHasItsNumber) {
    const ProgramUnderTest& program = program_named(GetParam());
    Runner runner(program);
    const References references = reference_runs(runner, program);
    int input_open = 0;
    for (const TracedCall& call : runner.calls_of(references.right)) {
        if (call.call == "openat" && call.role == Role::input) input_open = call.number;
    }
    ASSERT_GT(input_open, 0);
    const std::vector<std::pair<std::string, int>> numbers = {
        {"ENOTDIR", 3}, {"EMFILE", 4}, {"ENFILE", 4}, {"EPERM", 5}, {"EROFS", 150},
        {"EDQUOT", 101}, {"EFBIG", 101}, {"ELOOP", 162}, {"ENXIO", 162}};
    for (const auto& [error, number] : numbers) {
        const std::vector<Injection> injections = {{"openat", input_open, error}};
        Expectation expected;
        expected.kind = Expectation::stop;
        expected.error_number = number;
        expected.output_untouched = !program.output_name.empty();
        check_outcome(program.name + ", " + describe(injections), runner.run(injections), expected, references);
    }
    record_counts(program.name, "openat-other-errors", Counts{1, static_cast<int>(numbers.size())});
}

std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> cases;
    for (const ProgramUnderTest& program : programs()) {
        for (const char* call : {"openat", "read", "write", "newfstatat", "close"}) cases.push_back({program.name, call});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultInjection, testing::ValuesIn(sweep_cases()), sweep_name);
INSTANTIATE_TEST_SUITE_P(Programs, StopFaultInjection,
                         testing::Values("root_solver", "root_checker", "details_checker", "abc_checker"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
