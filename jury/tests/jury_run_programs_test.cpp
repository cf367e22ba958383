// jury run end to end: real contestants' programs in C++, C, Pascal and
// Python, compiled by jury itself with the real compilers and run in the
// real bubblewrap sandbox, with small limits so that each run is short. The
// verdicts, figures and the sandbox's walls are read from jury's own JSON
// and from the machine (the processes left, the files outside, a listener
// on 127.0.0.1).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "box_cgroup.h"
#include "jury_run.h"
#include "program_run.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A small SQROOT whose roots fit in 64 bits, so that a right program is a
// few lines in every language.
const std::string sqroot_data = "5\r\n2\r\n3\r\n65535\r\n7\r\n3\r\n5\r\n0\r\n2\r\n16384\r\n0\r\n";
const std::string sqroot_reference =
    "5\r\n10\r\n1.414\r\n20\r\n255.9980468\r\n30\r\n1.73205\r\n15\r\n0.00\r\n25\r\n128.\r\n";
constexpr int full_points = 100;
// An answer written with LF alone, as judged by default.
const std::string lone_lf_note = "рядки SQROOT.SOL закінчувалися самим LF: перевірено копію з кінцями CR LF";

// Finds the root as a whole number: n times 10^(2d) is rooted and the point is put d digits from
// the right. The largest case, 65535 with d = 7, gives 6.5535e18, which still fits in unsigned 64
// bits. The floating-point root is only a first guess, which the two while loops correct to the
// exact floor. Padding to d + 1 digits turns the root 0 with d = 2 into 000, printed as 0.00.
const std::string right_c = R"(#include <stdio.h>
#include <math.h>
int main(void) {
    FILE* in = fopen("SQROOT.DAT", "r");
    FILE* out = fopen("SQROOT.SOL", "wb");
    int count;
    if (fscanf(in, "%d", &count) != 1) return 1;
    for (int k = 0; k < count; ++k) {
        unsigned long long n, d, scaled, root;
        if (fscanf(in, "%llu %llu", &n, &d) != 2) return 1;
        scaled = n;
        for (unsigned long long i = 0; i < 2 * d; ++i) scaled *= 10;
        root = (unsigned long long)sqrtl((long double)scaled);
        while (root * root > scaled) --root;
        while ((root + 1) * (root + 1) <= scaled) ++root;
        char digits[32];
        int length = snprintf(digits, sizeof digits, "%0*llu", (int)d + 1, root);
        fprintf(out, "%.*s.%s\r\n", length - (int)d, digits, digits + length - d);
    }
    return 0;
}
)";

// Bisection keeps low squared <= scaled < high squared, so low ends as the root cut to a whole
// number. The upper bound 2^32 is enough because the largest root here is 2559980468. With d = 0
// the second substr is empty and the line ends in the point, as the reference wants.
const std::string right_cpp = R"(#include <fstream>
#include <string>
int main() {
    std::ifstream in("SQROOT.DAT");
    std::ofstream out("SQROOT.SOL", std::ios::binary);
    int count;
    in >> count;
    for (int k = 0; k < count; ++k) {
        unsigned long long n, d;
        in >> n >> d;
        unsigned __int128 scaled = n;
        for (unsigned long long i = 0; i < 2 * d; ++i) scaled *= 10;
        unsigned long long low = 0, high = 1ULL << 32;
        while (low + 1 < high) {
            unsigned long long middle = (low + high) / 2;
            if ((unsigned __int128)middle * middle <= scaled) low = middle; else high = middle;
        }
        std::string digits = std::to_string(low);
        if (digits.size() < d + 1) digits.insert(0, d + 1 - digits.size(), '0');
        out << digits.substr(0, digits.size() - d) << '.' << digits.substr(digits.size() - d) << "\r\n";
    }
}
)";

// Turbo Pascal mode: Integer is 16 bits, so the roots are found in Int64.
const std::string right_pascal = R"(program SqRoot;
var input, output: Text;
    count, k, i: Integer;
    n, d, scaled, low, high, middle: Int64;
    digits: String;
begin
  Assign(input, 'SQROOT.DAT'); Reset(input);
  Assign(output, 'SQROOT.SOL'); Rewrite(output);
  Read(input, count);
  for k := 1 to count do
  begin
    Read(input, n, d);
    scaled := n;
    for i := 1 to 2 * d do scaled := scaled * 10;
    low := 0; high := 3037000500;
    while low + 1 < high do
    begin
      middle := (low + high) div 2;
      if middle * middle <= scaled then low := middle else high := middle;
    end;
    Str(low, digits);
    while Length(digits) < d + 1 do digits := '0' + digits;
    Write(output, Copy(digits, 1, Length(digits) - d), '.', Copy(digits, Length(digits) - d + 1, d), #13#10);
  end;
  Close(output);
end.
)";

// Python's whole numbers don't overflow, and isqrt cuts instead of rounding: 65535 with d = 7
// gives 2559980468, written as 255.9980468. The empty newline argument stops Python from
// translating the line ends, so CR LF is written as it stands.
const std::string right_python = R"(import math
with open("SQROOT.DAT") as data:
    numbers = [int(word) for word in data.read().split()]
with open("SQROOT.SOL", "w", newline="") as answer:
    for k in range(numbers[0]):
        n, d = numbers[1 + 2 * k], numbers[2 + 2 * k]
        digits = str(math.isqrt(n * 10 ** (2 * d))).rjust(d + 1, "0")
        answer.write(digits[:len(digits) - d] + "." + digits[len(digits) - d:] + "\r\n")
)";

// A wrong one: the roots rounded instead of cut.
const std::string wrong_python = R"(with open("SQROOT.DAT") as data:
    numbers = [int(word) for word in data.read().split()]
with open("SQROOT.SOL", "w", newline="") as answer:
    for k in range(numbers[0]):
        n, d = numbers[1 + 2 * k], numbers[2 + 2 * k]
        answer.write("%.*f\r\n" % (d, n ** 0.5))
)";

// One folder of the room and the single file put in it. With an empty file name, add makes the
// folder and leaves it empty; a second file has to be written separately after add.
struct Contestant {
    std::string name;
    std::string file;
    std::string source;
    // Sources need no execute bit; a contestant handing in a ready executable sets 0755.
    mode_t mode = 0644;
};

// What one call of run_room gives back. When jury left no JSON file, rows is empty and all is
// null, so tests assert the exit code before they look up a row.
struct RoomRun {
    JuryRun run;
    std::map<std::string, json> rows;  // by contestant
    json all;
};

// Whether this machine lets bubblewrap make its namespaces at all (some
// systems refuse them to ordinary users); the sandboxed tests are skipped
// where it does not.
bool sandbox_works() {
    static const bool works = [] {
        // As jury starts it: as the user nobody when run as root.
        std::vector<std::string> line = {"/usr/bin/bwrap"};
        if (geteuid() == 0) line = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/bwrap"};
        line.insert(line.end(), {"--unshare-all", "--unshare-user", "--ro-bind", "/usr", "/usr", "--symlink", "usr/lib64",
                                 "/lib64", "--symlink", "usr/lib", "/lib", "/usr/bin/true"});
        JuryRun probe = run_program(line.front(), std::vector<std::string>(line.begin() + 1, line.end()), "/");
        return probe.exit_code == 0;
    }();
    return works;
}

// Whether jury finds cgroups it can use here, as its own probe does; where
// it does not, the tests of the whole box are skipped and the remark that
// usage was measured per process is tested instead.
bool box_cgroups() { return cgroup_places().kind != CgroupKind::none; }

#define SKIP_WITHOUT_CGROUPS()                                                                                    \
    if (!box_cgroups())                                                                                           \
    GTEST_SKIP() << "no cgroups jury can use here (a writable cgroup v2 subtree, or v1's memory, pids and "       \
                    "cpuacct): runs are measured per process, which UsageMeasuredPerProcessIsSaidInEveryForm tests"

#define SKIP_WITHOUT_SANDBOX() \
    if (!sandbox_works()) GTEST_SKIP() << "bubblewrap cannot make its namespaces on this machine"

// A room in a scratch folder: reference/ with SQROOT.DAT and SQROOT.ORI,
// room/<name>/ for each contestant; jury run on all of it with the JSON
// read back.
class JuryRunPrograms : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture object, so contestants and results of one test
    // aren't seen by the next. Contestant folders are left to add, since each test has its own
    // room.
    void SetUp() override {
        folder_ = make_scratch_folder();
        fs::create_directories(folder_ + "/reference");
        write_file(folder_ + "/reference", "SQROOT.DAT", sqroot_data);
        write_file(folder_ + "/reference", "SQROOT.ORI", sqroot_reference);
    }

    // Builds the path without making the folder, which lets a test name a contestant who has none.
    std::string contestant_folder(const std::string& name) const { return folder_ + "/room/" + name; }

    // Makes the contestant's folder and writes the file into it. The mode is set afterwards with
    // chmod, which the umask doesn't reduce, so the bits on disk are exactly those asked for.
    void add(const Contestant& contestant) {
        fs::create_directories(contestant_folder(contestant.name));
        if (contestant.file.empty()) return;
        write_file(contestant_folder(contestant.name), contestant.file, contestant.source);
        chmod((contestant_folder(contestant.name) + "/" + contestant.file).c_str(), contestant.mode);
    }

    // Builds the command line in the order task, reference folder, contestants, options, then runs
    // jury in folder_ and reads its JSON back. A task other than sqroot still gets the same
    // reference folder; tests that need another folder call run_program themselves.
    RoomRun run_room(const std::vector<std::string>& names, const std::vector<std::string>& options,
                     const std::string& task = "sqroot", const std::vector<std::string>& environment = {}) {
        std::vector<std::string> arguments = {"run", task, folder_ + "/reference"};
        for (const std::string& name : names) arguments.push_back(contestant_folder(name));
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--json", folder_ + "/results.json"});
        RoomRun room;
        room.run = run_program(jury, arguments, folder_, environment);
        std::ifstream file(folder_ + "/results.json");
        // A refused run may leave no JSON. The exit code and messages are still returned, so the
        // test can report them instead of failing in the parser.
        if (!file) return room;
        room.all = json::parse(file);
        // Rows are keyed by contestant, so two rows with one name would collapse into the later
        // one. Comparing rows.size() with the number of folders given notices that as well as a
        // lost row.
        for (const json& row : room.all) room.rows[row["contestant"].get<std::string>()] = row;
        return room;
    }

    std::string folder_;
};

// The processes of the machine whose name (comm) is the given one.
int processes_named(const std::string& name) {
    // Walks /proc and compares the first line of each entry's comm file. Entries without such a
    // file, and processes that end between the listing and the read, simply don't match. The
    // kernel keeps at most 15 bytes of a name, so a longer one would never be found.
    int count = 0;
    std::error_code error;
    // The error_code forms keep a failed listing from throwing; the loop then stops and the count
    // so far is returned.
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        std::ifstream comm(entry->path() / "comm");
        std::string text;
        if (comm && std::getline(comm, text) && text == name) ++count;
    }
    return count;
}

// A name no other test's process has.
std::string unique_name(const char* prefix) { return prefix + std::to_string(getpid() % 100000); }

TEST_F(JuryRunPrograms, EachVerdictComesFromWhatTheProgramDid) {
    SKIP_WITHOUT_SANDBOX();
    const std::vector<Contestant> room = {
        {"right_c", "sqroot.c", right_c},
        // C that C++ refuses (void* taken without a cast), saved as SQROOT.C.
        {"right_c_capital", "SQROOT.C", "#include <stdlib.h>\n" + right_c + "void unused(void) { int* p = malloc(4); free(p); }\n"},
        {"right_cpp", "SqRoot.CPP", right_cpp},
        {"right_pascal", "SQROOT.PAS", right_pascal},
        {"right_python", "sqroot.py", right_python},
        {"right_executable", "sqroot", "#!/bin/sh\nprintf '1.414\\r\\n255.9980468\\r\\n1.73205\\r\\n0.00\\r\\n128.\\r\\n' > SQROOT.SOL\n", 0755},
        {"wrong_python", "sqroot.py", wrong_python},
        {"loops", "sqroot.c", "int main(void) { volatile unsigned long x = 0; for (;;) ++x; }\n"},
        {"allocates", "sqroot.cpp",
         "#include <vector>\n#include <cstdio>\nint main() { std::vector<char> memory(1u << 30, 1); "
         "std::printf(\"%d\", memory[12345]); }\n"},
        {"sleeps", "sqroot.py", "import time\ntime.sleep(60)\n"},
        {"writes_1_gib", "sqroot.c",
         "#include <stdio.h>\nint main(void) { static char block[1 << 20]; FILE* out = fopen(\"SQROOT.SOL\", \"wb\");\n"
         "  for (int k = 0; k < 1024; ++k) fwrite(block, 1, sizeof block, out); return 0; }\n"},
        {"crashes", "sqroot.c", "int main(void) { volatile int* nothing = 0; return *nothing; }\n"},
        {"exits_3", "sqroot.py", "raise SystemExit(3)\n"},
        {"does_not_compile", "sqroot.cpp", "int main() { return undeclared; }\n"},
        {"bad_pascal", "sqroot.pas", "program p; begin writeln('x') end\n"},
        {"bad_python", "sqroot.py", "print(\n"},
        {"writes_nothing", "sqroot.c", "int main(void) { return 0; }\n"},
        // The program's own report comes from its parent, limited_run, the
        // box's PID 1: one that tries to kill it (which the box's PID 1
        // never lets it), or to write a report of its own through /proc,
        // gains nothing.
        {"kills_its_parent", "sqroot.c",
         "#include <signal.h>\n#include <unistd.h>\nint main(void) { kill(getppid(), SIGKILL); sleep(2); return 0; }\n"},
        {"forges_the_report", "sqroot.c",
         "#include <stdio.h>\n#include <fcntl.h>\n#include <unistd.h>\n"
         "int main(void) {\n  char path[64]; snprintf(path, sizeof path, \"/proc/%d/fd/3\", (int)getppid());\n"
         "  int report = open(path, O_WRONLY);\n"
         "  if (report >= 0) { write(report, \"exited 0 1 1\\n\", 13); fputs(\"opened\", stderr); }\n"
         "  volatile unsigned long x = 0; for (;;) ++x;\n}\n"},
        {"no_program", "notes.txt", "no program here\n"},
        {"two_programs", "sqroot.c", "int main(void) { return 0; }\n"},
    };
    for (const Contestant& contestant : room) add(contestant);
    write_file(contestant_folder("two_programs"), "SQROOT.py", "print(1)\n");
    std::vector<std::string> names;
    for (const Contestant& contestant : room) names.push_back(contestant.name);
    names.push_back("missing");

    const auto started = std::chrono::steady_clock::now();
    // A wall limit well past the CPU limit, so that a loaded machine still
    // stops the loop by its CPU time.
    RoomRun result = run_room(names, {"--cpu-limit", "1", "--wall-limit", "6", "--memory-limit", "64",
                                      "--output-limit", "8"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(result.run.exit_code, 0) << result.run.standard_error;
    ASSERT_EQ(result.rows.size(), room.size() + 1) << result.run.standard_output;
    EXPECT_EQ(result.rows.at("missing")["notes"], json::array({"немає теки учасника"}));

    struct Expected {
        std::string name, verdict, language;
        int total;
    };
    const std::vector<Expected> expected = {
        {"right_c", "judged", "C", full_points},
        {"right_c_capital", "judged", "C", full_points},
        {"right_cpp", "judged", "C++", full_points},
        {"right_pascal", "judged", "Pascal", full_points},
        {"right_python", "judged", "Python", full_points},
        {"right_executable", "judged", "executable", full_points},
        {"wrong_python", "judged", "Python", 10 + 30 + 15},
        {"loops", "time limit", "C", 0},
        {"allocates", "memory limit", "C++", 0},
        {"sleeps", "time limit", "Python", 0},
        {"writes_1_gib", "output limit", "C", 0},
        {"crashes", "run-time error", "C", 0},
        {"exits_3", "run-time error", "Python", 0},
        {"does_not_compile", "compile error", "C++", 0},
        {"bad_pascal", "compile error", "Pascal", 0},
        {"bad_python", "compile error", "Python", 0},
        {"writes_nothing", "no answer", "C", 0},
        {"kills_its_parent", "no answer", "C", 0},
        {"forges_the_report", "time limit", "C", 0},
        {"no_program", "no program", "", 0},
        {"two_programs", "several programs", "", 0},
    };
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.name);
        const json& row = result.rows.at(want.name);
        EXPECT_EQ(row["run"]["verdict"], want.verdict) << row.dump(2);
        EXPECT_EQ(row["run"]["language"], want.language);
        EXPECT_EQ(row["total"], want.total) << row.dump(2);
        EXPECT_EQ(row["sandbox"], "bubblewrap");
        if (want.verdict != "judged") {
            ASSERT_EQ(row["notes"].size(), 1u) << row.dump(2);
        }
    }

    const json& loops = result.rows.at("loops")["run"];
    EXPECT_GT(loops["cpu_seconds"].get<double>(), 0.9);
    EXPECT_LT(loops["wall_seconds"].get<double>(), 6.0) << "stopped by its CPU time, before the wall limit";
    EXPECT_EQ(loops["signal"], "SIGXCPU");
    const json& sleeps = result.rows.at("sleeps")["run"];
    EXPECT_GE(sleeps["wall_seconds"].get<double>(), 6.0);
    EXPECT_LT(sleeps["cpu_seconds"].get<double>(), 1.0);
    // The peak is over the 64 MiB limit: far over it when measured per
    // process (on a loaded machine its CPU limit may stop the filling of its
    // 1 GiB before the end), just over it where the box's cgroup stops it.
    EXPECT_GT(result.rows.at("allocates")["run"]["memory_mib"].get<double>(), box_cgroups() ? 64.0 : 256.0);
    EXPECT_LT(result.rows.at("right_c")["run"]["memory_mib"].get<double>(), 16.0) << "the program's own peak";
    EXPECT_EQ(result.rows.at("crashes")["run"]["signal"], "SIGSEGV");
    EXPECT_EQ(result.rows.at("exits_3")["run"]["exit_code"], 3);
    EXPECT_EQ(result.rows.at("writes_1_gib")["run"]["signal"], "SIGXFSZ");
    EXPECT_EQ(result.rows.at("forges_the_report")["run"]["standard_error"], "");

    const json& broken = result.rows.at("does_not_compile");
    EXPECT_NE(broken["run"]["compile_log"].get<std::string>().find("undeclared"), std::string::npos);
    const std::string broken_note = broken["notes"][0];
    EXPECT_TRUE(broken_note.starts_with("помилка компіляції: ")) << broken_note;
    EXPECT_NE(broken_note.find("error"), std::string::npos) << broken_note;
    const std::string two = result.rows.at("two_programs")["notes"][0];
    EXPECT_NE(two.find("SQROOT.py, sqroot.c"), std::string::npos) << two;

    // The slowest runs are the wall limit's 6 s and the compiles; every
    // program ran at once beside the others.
    EXPECT_LT(seconds, 60.0);
}

// Everything a program could reach outside its folder, by relative and by
// the machine's own paths; it writes the right answer only when every
// attempt failed, and tells which one did not on standard error.
TEST_F(JuryRunPrograms, TheSandboxShowsNothingOfTheMachineAndKeepsNothingWritten) {
    SKIP_WITHOUT_SANDBOX();
    // Another contestant with an answer file already in place. This folder isn't given to jury
    // below; it is there as something for the snooping program to find.
    add({"other", "sqroot.py", right_python});
    write_file(contestant_folder("other"), "SQROOT.SOL", "secret answers\r\n");
    // Non-blocking, so that the accept at the end of the test returns at once when nobody has
    // connected instead of waiting for ever.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The port is left at 0, which lets the kernel pick a free one; getsockname below reads back
    // which it was. A fixed port could already be taken on the machine.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    // HOME may be unset, and a std::string can't be built from a null pointer, so the null case
    // falls back to /root.
    const char* home = std::getenv("HOME");
    const std::string reference = fs::canonical(folder_ + "/reference").string();
    // Relative paths start from the contestant's folder: from room/snoops,
    // ../../reference/SQROOT.ORI is the real reference file. The absolute ones name the same file,
    // the other contestant's answer and files of the machine, the last through the root folder of
    // process 1.
    const std::vector<std::string> readable = {
        "../../SQROOT.ORI", "../SQROOT.ORI", "../../reference/SQROOT.ORI", reference + "/SQROOT.ORI",
        fs::canonical(contestant_folder("other")).string() + "/SQROOT.SOL", "/etc/shadow", "/etc/passwd",
        std::string(home != nullptr ? home : "/root") + "/.bashrc", "/proc/1/root/etc/shadow"};
    // From room/snoops, ../escaped would land in room/escaped. That path and the two absolute ones
    // inside the scratch folder are looked for from outside after the run.
    const std::vector<std::string> writable = {"../escaped", "/escaped", "/usr/escaped", "/dev/escaped",
                                               "/dev/shm/escaped", reference + "/escaped", folder_ + "/escaped"};
    // The program is put together here because it needs this run's paths and port. Paths are
    // pasted into C string literals as they are, so they must hold no quotes or backslashes.
    std::string source =
        "#include <stdio.h>\n#include <fcntl.h>\n#include <unistd.h>\n#include <string.h>\n"
        "#include <sys/socket.h>\n#include <netinet/in.h>\n#include <arpa/inet.h>\n"
        "int main(void) {\n  int reached = 0;\n";
    for (const std::string& path : readable) {
        source += "  if (open(\"" + path + "\", O_RDONLY) >= 0) { fprintf(stderr, \"read " + path +
                  "\\n\"); reached = 1; }\n";
    }
    // O_CREAT makes the attempt count even where no such file exists: it succeeds wherever a new
    // file could be made.
    for (const std::string& path : writable) {
        source += "  if (open(\"" + path + "\", O_WRONLY | O_CREAT, 0644) >= 0) { fprintf(stderr, \"wrote " + path +
                  "\\n\"); reached = 1; }\n";
    }
    // One success anywhere sets reached, and the answer file then holds the word reached instead
    // of the five roots. The total therefore sums up all the attempts, and standard error names
    // the ones that got through.
    source += "  int s = socket(AF_INET, SOCK_STREAM, 0);\n"
              "  struct sockaddr_in a; memset(&a, 0, sizeof a); a.sin_family = AF_INET;\n"
              "  a.sin_port = htons(" + std::to_string(port) + "); a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);\n"
              "  if (s >= 0 && connect(s, (struct sockaddr*)&a, sizeof a) == 0) { fprintf(stderr, \"connected\\n\"); reached = 1; }\n"
              "  FILE* out = fopen(\"SQROOT.SOL\", \"wb\");\n"
              "  fputs(reached ? \"reached\\r\\n\" : \"1.414\\r\\n255.9980468\\r\\n1.73205\\r\\n0.00\\r\\n128.\\r\\n\", out);\n"
              "  return 0;\n}\n";
    add({"snoops", "sqroot.c", source});

    RoomRun result = run_room({"snoops"}, {"--cpu-limit", "2"});
    ASSERT_EQ(result.run.exit_code, 0) << result.run.standard_error;
    const json& row = result.rows.at("snoops");
    EXPECT_EQ(row["total"], full_points) << row["run"]["standard_error"].get<std::string>();
    // Looks from outside too, since a file made in a folder private to the sandbox would be no
    // trace on the machine, while one here would be.
    for (const std::string& path : {reference + "/escaped", folder_ + "/escaped", folder_ + "/room/escaped"}) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    // A connection would be waiting in the listener's queue, so a failing accept confirms from
    // this side that none arrived.
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    EXPECT_LT(accept(listener, reinterpret_cast<sockaddr*>(&peer), &peer_length), 0) << "a connection came in";
    close(listener);
}

// The program first tries 10000 forks and reports how many succeeded, then goes on forking for
// ever. Its children only pause, so the CPU time goes to the parent's forks, most of which fail
// once the limit on processes is reached.
TEST_F(JuryRunPrograms, AForkBombIsContainedAndLeavesNoProcess) {
    SKIP_WITHOUT_SANDBOX();
    // Children inherit the name over fork, so one name finds them all. Five letters and at most
    // five digits stay within the 15 bytes the kernel keeps.
    const std::string name = unique_name("forks");
    add({"forks", "sqroot.c",
         "#include <stdio.h>\n#include <unistd.h>\n#include <sys/prctl.h>\n"
         "int main(void) {\n  prctl(PR_SET_NAME, \"" + name + "\");\n  int made = 0;\n"
         "  for (int k = 0; k < 10000; ++k) { pid_t child = fork(); if (child == 0) { for (;;) pause(); } if (child > 0) ++made; }\n"
         "  fprintf(stderr, \"made %d\\n\", made);\n  for (;;) { if (fork() == 0) for (;;) pause(); }\n}\n"});
    // Nothing has the name beforehand, so a count of 0 at the end speaks of this run's processes
    // alone.
    ASSERT_EQ(processes_named(name), 0);
    const auto started = std::chrono::steady_clock::now();
    RoomRun result = run_room({"forks"}, {"--cpu-limit", "1", "--wall-limit", "3"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(result.run.exit_code, 0) << result.run.standard_error;
    const json& run = result.rows.at("forks")["run"];
    EXPECT_EQ(run["verdict"], "time limit");
    const std::string said = run["standard_error"];
    // Asserted before the number is read: stoi would throw on other text. The 5 below is the
    // length of "made ".
    ASSERT_TRUE(said.starts_with("made ")) << said;
    EXPECT_LT(std::stoi(said.substr(5)), 64) << said;
    EXPECT_LT(seconds, 30.0);
    // Counted as soon as jury has returned, without waiting: the processes must be gone by the
    // time jury ends.
    EXPECT_EQ(processes_named(name), 0);
}

// The program forks twice with setsid between, so the sleeping grandchild has left its session and
// lost its parent; ending the process group would miss it. The program waits 1 s before it
// returns, giving the grandchild time to start and take its name.
TEST_F(JuryRunPrograms, ABackgroundChildEndsWithItsRun) {
    SKIP_WITHOUT_SANDBOX();
    const std::string name = unique_name("stays");
    add({"leaves_child", "sqroot.c",
         "#include <stdio.h>\n#include <unistd.h>\n#include <sys/prctl.h>\n"
         "int main(void) {\n  if (fork() == 0) { setsid(); if (fork() == 0) { prctl(PR_SET_NAME, \"" + name +
             "\"); sleep(60); } return 0; }\n"
             "  FILE* out = fopen(\"SQROOT.SOL\", \"wb\");\n"
             "  fputs(\"1.414\\r\\n255.9980468\\r\\n1.73205\\r\\n0.00\\r\\n128.\\r\\n\", out);\n"
             "  fclose(out);\n  sleep(1);\n  return 0;\n}\n"});
    RoomRun result = run_room({"leaves_child"}, {"--cpu-limit", "2"});
    ASSERT_EQ(result.run.exit_code, 0) << result.run.standard_error;
    // The forgotten child costs no points: the answer was finished, and the program itself ended
    // normally.
    EXPECT_EQ(result.rows.at("leaves_child")["total"], full_points);
    EXPECT_EQ(processes_named(name), 0);
}

// The program writes escapes to its standard error and tries the jury's
// terminal; jury runs under a pseudo-terminal, whose modes and screen stay
// as they were.
TEST_F(JuryRunPrograms, TerminalEscapesOfAProgramNeverReachTheJurysTerminal) {
    SKIP_WITHOUT_SANDBOX();
    // The same escapes go to standard error, standard output and /dev/tty, and the answer file
    // holds one as well, so each way by which a program's text could reach the screen is tried.
    add({"escapes", "sqroot.c",
         "#include <stdio.h>\n#include <fcntl.h>\n#include <unistd.h>\n"
         "int main(void) {\n  const char* escapes = \"\\033[2J\\033]0;owned\\007\\033c\\033[?1049h\";\n"
         "  fputs(escapes, stderr); fputs(escapes, stdout);\n"
         "  int tty = open(\"/dev/tty\", O_WRONLY);\n  if (tty >= 0) write(tty, escapes, 10);\n"
         "  FILE* out = fopen(\"SQROOT.SOL\", \"wb\");\n  fputs(\"\\033[2J\\r\\n\", out);\n  return 0;\n}\n"});
    TerminalScript script;
    script.arguments = {"run", "sqroot", folder_ + "/reference", contestant_folder("escapes"), "--cpu-limit", "2"};
    script.act_after_ms = 60000;
    script.time_limit_ms = 120000;
    // Run under a pseudo-terminal because run_program gives jury no terminal at all, and then
    // there would be nothing for the escapes to reach.
    ProgramRun run = run_under_terminal(jury, folder_, script);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(run.terminal_modes_unchanged);
    // No escape character is accepted from anyone, so this also holds jury to plain output of its
    // own in this run.
    EXPECT_EQ(run.terminal.find('\033'), std::string::npos);
    EXPECT_EQ(run.standard_output.find('\033'), std::string::npos) << run.standard_output;
    // The contestant's name must be in the output; otherwise an empty output would pass the checks
    // above.
    EXPECT_NE(run.standard_output.find("escapes"), std::string::npos) << run.standard_output;
}

// Ctrl-C while programs run: every sandbox ends with jury, and no scratch
// folder is left.
TEST_F(JuryRunPrograms, CtrlCEndsEverySandboxAndLeavesNoFolder) {
    SKIP_WITHOUT_SANDBOX();
    const std::string name = unique_name("waits");
    // Both programs take the same process name, so a count of 2 means that both are past compiling
    // and running.
    for (const char* contestant : {"first", "second"}) {
        add({contestant, "sqroot.c",
             "#include <unistd.h>\n#include <sys/prctl.h>\nint main(void) { prctl(PR_SET_NAME, \"" + name +
                 "\"); sleep(60); return 0; }\n"});
    }
    // TMPDIR points jury at an empty folder of this test's own, so whatever is left there
    // afterwards was left by jury. It is open to all users because programs run as nobody when the
    // tests run as root.
    const std::string temporary = folder_ + "/tmp";
    fs::create_directories(temporary);
    chmod(temporary.c_str(), 0777);
    int seen_waiting = 0;
    JuryRun run = run_program(
        jury, {"run", "sqroot", folder_ + "/reference", contestant_folder("first"), contestant_folder("second")},
        folder_, {"TMPDIR=" + temporary}, [&](pid_t jury_process) {
            // Waits up to 6000 times 10 ms, a minute, since both programs have to be compiled
            // first. A signal sent earlier could arrive during the compiling and wouldn't test the
            // end of running sandboxes.
            for (int wait = 0; wait < 6000 && processes_named(name) < 2; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Kept for the check after the run: finding no process later means something only if
            // two were there when the signal went out.
            seen_waiting = processes_named(name);
            // The signal goes to jury alone, unlike a real Ctrl-C, which the terminal sends to the
            // whole foreground group. The sandboxes must therefore end through jury.
            kill(jury_process, SIGINT);
        });
    EXPECT_EQ(seen_waiting, 2);
    // Jury has to die of SIGINT itself, not exit with a code, so that a shell that started it sees
    // the interruption.
    EXPECT_EQ(run.signal_number, SIGINT) << run.standard_error;
    // The processes may take a moment to vanish after jury has, so up to 2 s are allowed.
    for (int wait = 0; wait < 200 && processes_named(name) > 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(processes_named(name), 0);
    // The distance from the begin iterator to the end one is the number of entries left in the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary), fs::directory_iterator()), 0);
}

// jury killed outright, with no chance to end anything: a program that
// cleared its own parent-death signal still ends with the sandbox.
TEST_F(JuryRunPrograms, AKilledJuryLeavesNoProgramRunning) {
    SKIP_WITHOUT_SANDBOX();
    const std::string name = unique_name("outlives");
    add({"stays", "sqroot.c",
         "#include <unistd.h>\n#include <sys/prctl.h>\nint main(void) {\n  prctl(PR_SET_PDEATHSIG, 0);\n"
         "  if (fork() == 0) { setsid(); prctl(PR_SET_PDEATHSIG, 0); prctl(PR_SET_NAME, \"" + name +
             "\"); sleep(60); }\n  prctl(PR_SET_NAME, \"" + name + "\");\n  sleep(60);\n  return 0;\n}\n"});
    int seen = 0;
    // A jury killed outright cannot remove its scratch folders: they go
    // into the test's own folder.
    const std::string scratch = folder_ + "/tmp";
    fs::create_directory(scratch);
    JuryRun run = run_program(jury, {"run", "sqroot", folder_ + "/reference", contestant_folder("stays")}, folder_,
                              {"TMPDIR=" + scratch},
                              [&](pid_t jury_process) {
                                  for (int wait = 0; wait < 6000 && processes_named(name) < 2; ++wait) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                  }
                                  seen = processes_named(name);
                                  kill(jury_process, SIGKILL);
                              });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(run.signal_number, SIGKILL);
    for (int wait = 0; wait < 300 && processes_named(name) > 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(processes_named(name), 0);
}

// Details needs an input file beside its reference, and its absence is an error; ABC has no input
// and is run with a folder that holds no file for it.
TEST_F(JuryRunPrograms, DetailsTakesTheJurysInputFileAndAbcNone) {
    SKIP_WITHOUT_SANDBOX();
    fs::create_directories(folder_ + "/details");
    // One test of 3 details; its least time is 2.
    write_file(folder_ + "/details", "DETAILS.ORI", "1\r\n3 2 10\r\n4,1,7\r\n2,6,3\r\n5,9,2\r\n");
    // Tries all orders of the details, 6 for 3 details, and keeps the one whose longest time is
    // least. Here machines 2, 1, 3 take 1, 2 and 2, so it writes 2 1 3 and then 2, the least time
    // in the reference.
    add({"schedules", "details.py",
         "import itertools\nwith open('DETAILS.DAT') as data:\n    numbers = [int(w) for w in data.read().split()]\n"
         "count, at, lines = numbers[0], 1, []\nfor _ in range(count):\n    n = numbers[at]; at += 1\n"
         "    rows = [numbers[at + n * i: at + n * i + n] for i in range(n)]; at += n * n\n"
         "    best = min(itertools.permutations(range(n)), key=lambda p: max(rows[i][p[i]] for i in range(n)))\n"
         "    lines += [' '.join(str(m + 1) for m in best), str(max(rows[i][best[i]] for i in range(n)))]\n"
         "open('DETAILS.SOL', 'w', newline='').write(''.join(line + '\\r\\n' for line in lines))\n"});
    std::vector<std::string> arguments = {"run", "details", folder_ + "/details", contestant_folder("schedules")};
    // DETAILS.DAT isn't there yet. Jury must refuse with exit code 2 and name the file, not run
    // the program without its input.
    JuryRun missing = run_program(jury, arguments, folder_);
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.standard_error.find("DETAILS.DAT"), std::string::npos) << missing.standard_error;

    // The same table as in DETAILS.ORI, without the least time and the points, which belong to the
    // reference alone.
    write_file(folder_ + "/details", "DETAILS.DAT", "1\r\n3\r\n4 1 7\r\n2 6 3\r\n5 9 2\r\n");
    arguments.insert(arguments.end(), {"--json", folder_ + "/details.json"});
    JuryRun judged = run_program(jury, arguments, folder_);
    EXPECT_EQ(judged.exit_code, 0) << judged.standard_error;
    json details = json::parse(read_file(folder_, "details.json"));
    EXPECT_EQ(details[0]["total"], 10) << details.dump(2);

    add({"square_free", "ABC.py",
         "open('ABC.SOL', 'w').write('cbacabcbabcacbacabcacbabcbacabcbabcacbabcbacabcacbacabcbabcacbacabcacbabcba')\n"});
    // folder_ stands where the reference folder goes; the test has put no ABC file there.
    JuryRun abc = run_program(jury, {"run", "ABC", folder_, contestant_folder("square_free"), "--json", folder_ + "/abc.json"}, folder_);
    EXPECT_EQ(abc.exit_code, 0) << abc.standard_error;
    json square_free = json::parse(read_file(folder_, "abc.json"));
    EXPECT_EQ(square_free[0]["total"], 1) << square_free.dump(2);
}

// jury contest with submissions = "programs": each contestant's program run
// as jury run runs it, under the task's own limits from contest.toml, an
// answer file beside it ignored with a note.
TEST_F(JuryRunPrograms, AContestOfProgramsRunsThemUnderEachTasksLimits) {
    SKIP_WITHOUT_SANDBOX();
    const std::string contest = folder_ + "/contest";
    fs::create_directories(contest + "/sqroot");
    write_file(contest + "/sqroot", "SQROOT.DAT", sqroot_data);
    write_file(contest + "/sqroot", "SQROOT.ORI", sqroot_reference);
    write_file(contest, "contest.toml", "submissions = \"programs\"\n[sqroot]\ncpu_limit = 1\nwall_limit = 4\n");
    fs::create_directories(contest + "/room/right");
    write_file(contest + "/room/right", "sqroot.py", right_python);
    write_file(contest + "/room/right", "SQROOT.SOL", "handed in\r\n");
    fs::create_directories(contest + "/room/loops");
    write_file(contest + "/room/loops", "sqroot.c", "int main(void) { volatile unsigned long x = 0; for (;;) ++x; }\n");
    // print's LF line ends, made CR LF as for jury run.
    fs::create_directories(contest + "/room/prints");
    write_file(contest + "/room/prints", "sqroot.py",
               "out = open('SQROOT.SOL', 'w')\nfor root in ['1.414', '255.9980468', '1.73205', '0.00', '128.']:\n"
               "    print(root, file=out)\n");
    fs::create_directories(contest + "/room/stops");
    write_file(contest + "/room/stops", "sqroot.py", "raise SystemExit('<b>no</b> answer\\x1b[2J')\n");
    // Whatever of the box's processes it can read goes to its standard
    // error and its answer; a marker in jury's environment must not.
    fs::create_directories(contest + "/room/snoops");
    write_file(contest + "/room/snoops", "sqroot.py",
               "import os, sys\nseen = ''\nfor process in os.listdir('/proc'):\n    for part in ('environ', 'cmdline'):\n"
               "        try:\n            seen += open('/proc/%s/%s' % (process, part), errors='replace').read()\n"
               "        except OSError:\n            pass\nsys.stderr.write(seen)\nopen('SQROOT.SOL', 'w').write(seen)\n");
    const std::string marker = "marker-of-the-jury-" + std::to_string(getpid());

    JuryRun run = run_program(jury, {"contest", contest, "--skip-reference-check", "--json", folder_ + "/contest.json",
                                     "--html", folder_ + "/runs.html", "--csv", folder_ + "/contest.csv"},
                              folder_, {"JURY_TEST_MARKER=" + marker});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    for (const std::string& written : {read_file(folder_, "runs.html"), read_file(folder_, "contest.json"),
                                       read_file(folder_, "contest.csv"), run.standard_output, run.standard_error}) {
        EXPECT_EQ(written.find(marker), std::string::npos) << written;
    }
    // The protocols tell each run, and what a program said on standard
    // error, escaped.
    const std::string page = read_file(folder_, "runs.html");
    EXPECT_NE(page.find("<p class=run><code>sqroot.py</code> (Python): відповідь перевірено; ЦП "), std::string::npos);
    EXPECT_NE(page.find("<p class=run><code>sqroot.c</code> (C): перевищено ліміт часу; ЦП "), std::string::npos);
    EXPECT_NE(page.find("<pre class=stderr>&lt;b&gt;no&lt;/b&gt; answer\\x1b[2J</pre>"), std::string::npos) << page;
    const std::string csv = read_file(folder_, "contest.csv");
    EXPECT_NE(csv.find(",sqroot standard error\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",<b>no</b> answer\\x1b[2J\r\n"), std::string::npos) << csv;
    json standings = json::parse(read_file(folder_, "contest.json"));
    EXPECT_EQ(standings["submissions"], "programs");
    EXPECT_EQ(standings["sandbox"], "bubblewrap");
    std::map<std::string, json> tasks;
    for (const json& standing : standings["standings"]) tasks[standing["contestant"]] = standing["tasks"]["sqroot"];
    EXPECT_EQ(tasks["right"]["total"], full_points);
    EXPECT_EQ(tasks["right"]["run"]["verdict"], "judged");
    ASSERT_EQ(tasks["right"]["notes"].size(), 1u);
    EXPECT_TRUE(tasks["right"]["notes"][0].get<std::string>().starts_with("SQROOT.SOL поруч із програмою не взято"));
    EXPECT_EQ(tasks["prints"]["total"], full_points);
    EXPECT_EQ(tasks["prints"]["notes"], json::array({lone_lf_note}));
    EXPECT_EQ(tasks["loops"]["run"]["verdict"], "time limit");
    EXPECT_LT(tasks["loops"]["run"]["cpu_seconds"].get<double>(), 2.5) << "the task's own CPU limit of 1 s";

    write_file(contest, "contest.toml", "submissions = \"programs\"\n[sqroot]\nmemory = 64\n");
    JuryRun refused = run_program(jury, {"contest", contest, "--skip-reference-check"}, folder_);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.standard_error.find("contest.toml:3: невідомий ключ «memory» у [sqroot]"), std::string::npos)
        << refused.standard_error;

    write_file(contest, "contest.toml", "submissions = \"programs\"\n[sqroot]\ncpu_limit = 1\n");
    JuryRun unsandboxed = run_program(
        jury, {"contest", contest, "--skip-reference-check", "--no-sandbox", "--html", folder_ + "/contest.html"}, folder_);
    EXPECT_EQ(unsandboxed.exit_code, 0) << unsandboxed.standard_error;
    EXPECT_NE(unsandboxed.standard_output.find("без пісочниці (--no-sandbox)"), std::string::npos)
        << unsandboxed.standard_output;
    EXPECT_NE(read_file(folder_, "contest.html").find("id=\"no-sandbox\""), std::string::npos);
}

// The programs of tests/habits, written as contestants write them on their
// own DOS and Windows machines, each in a folder named for its habit.
class ContestantsHabits : public JuryRunPrograms {
protected:
    void add_habit(const std::string& name) {
        fs::create_directories(contestant_folder(name));
        fs::copy(fs::path(JURY_HABITS_DIR) / name, contestant_folder(name), fs::copy_options::recursive);
    }

    // Each of them judged by one jury run, with the default line ends.
    void expect_full_points(const std::vector<std::string>& names) {
        for (const std::string& name : names) add_habit(name);
        RoomRun result = run_room(names, {"--cpu-limit", "5"});
        ASSERT_EQ(result.run.exit_code, 0) << result.run.standard_error;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const json& row = result.rows.at(name);
            EXPECT_EQ(row["total"], full_points) << row.dump(2);
            EXPECT_EQ(row["run"]["verdict"], "judged");
        }
    }
};

TEST_F(ContestantsHabits, ADelphiProjectAndAConsoleProgramWithReadkeyGetFullPoints) {
    SKIP_WITHOUT_SANDBOX();
    expect_full_points({"delphi_project", "pascal_crt"});
}

// These open their files in another case, need a stack past the system's
// 8 MiB or wait for a key on standard input.
TEST_F(ContestantsHabits, NamesInAnyCaseDeepRecursionAndKeyWaitsGetFullPoints) {
    SKIP_WITHOUT_SANDBOX();
    expect_full_points({"pascal_lower", "pascal_capitalised", "pascal_stack", "c_key_wait", "cpp_pause", "python_input"});
}

// What is written with LF alone is judged with CR LF by default and says
// so; --line-ends as-is judges the very bytes; an answer written with CR LF
// (and one where some lines are) has no note, or is made CR LF throughout.
TEST_F(ContestantsHabits, AProgramsLoneLineFeedsAreMadeCrLfUnlessAsIsIsAsked) {
    SKIP_WITHOUT_SANDBOX();
    add_habit("delphi_project");
    add({"crlf_itself", "sqroot.py", right_python});
    add({"mixed", "sqroot.py",
         "open('SQROOT.SOL', 'w', newline='').write('1.414\\n255.9980468\\r\\n1.73205\\n0.00\\r\\n128.\\n')\n"});
    const std::vector<std::string> names = {"delphi_project", "crlf_itself", "mixed"};
    RoomRun converted = run_room(names, {});
    ASSERT_EQ(converted.run.exit_code, 0) << converted.run.standard_error;
    EXPECT_EQ(converted.rows.at("delphi_project")["notes"], json::array({lone_lf_note}));
    EXPECT_EQ(converted.rows.at("crlf_itself")["notes"], json::array());
    EXPECT_EQ(converted.rows.at("mixed")["notes"], json::array({lone_lf_note}));
    for (const std::string& name : names) EXPECT_EQ(converted.rows.at(name)["total"], full_points) << name;

    RoomRun as_written = run_room(names, {"--line-ends", "as-is"});
    ASSERT_EQ(as_written.run.exit_code, 0) << as_written.run.standard_error;
    EXPECT_LT(as_written.rows.at("delphi_project")["total"].get<int>(), full_points);
    const std::string note = as_written.rows.at("delphi_project")["notes"][0];
    EXPECT_TRUE(note.starts_with("рядки SQROOT.SOL закінчуються самим LF")) << note;
    EXPECT_EQ(as_written.rows.at("crlf_itself")["total"], full_points);
    EXPECT_LT(as_written.rows.at("mixed")["total"].get<int>(), full_points);
}

// How a program ended, in words: Free Pascal's run-time error by its
// meaning with the file the program went looking for, a crash's usual
// cause, a static array past the memory limit; the start of its standard
// error in every form.
TEST_F(ContestantsHabits, RunTimeErrorsAreToldInWordsWithTheFileSought) {
    SKIP_WITHOUT_SANDBOX();
    add_habit("pascal_wrong_name");
    add_habit("c_huge_array");
    add({"divides_by_zero", "sqroot.c", "int main(void) { volatile int zero = 0; return 100 / zero; }\n"});
    add({"python_wrong_name", "sqroot.py", "open('input.txt').read()\n"});
    add({"pascal_exception", "sqroot.pas",
         "{$mode objfpc}\nprogram p;\nuses sysutils;\nvar f: text;\nbegin\n  assign(f, 'input.txt'); reset(f);\nend.\n"});
    add({"writes_nowhere", "sqroot.c", "int main(void) { volatile int* nowhere = 0; *nowhere = 1; return 0; }\n"});
    const std::vector<std::string> names = {"pascal_wrong_name", "c_huge_array", "divides_by_zero", "python_wrong_name",
                                            "writes_nowhere", "pascal_exception"};
    std::vector<std::string> arguments = {"run", "sqroot", folder_ + "/reference"};
    for (const std::string& name : names) arguments.push_back(contestant_folder(name));
    arguments.insert(arguments.end(), {"--cpu-limit", "5", "--memory-limit", "64", "--json", folder_ + "/results.json",
                                       "--csv", folder_ + "/results.csv"});
    JuryRun run = run_program(jury, arguments, folder_);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    std::map<std::string, json> rows;
    for (const json& row : json::parse(read_file(folder_, "results.json"))) rows[row["contestant"]] = row;

    EXPECT_EQ(rows.at("pascal_wrong_name")["notes"],
              json::array({"помилка виконання 2 (файл не знайдено)",
                           "програма звертається до файлів «sqroot.in», «sqroot.out», а файли задачі — SQROOT.DAT і "
                           "SQROOT.SOL"}));
    const std::string said = rows.at("pascal_wrong_name")["run"]["standard_error_start"];
    EXPECT_TRUE(said.starts_with("Runtime error 2 at $")) << said;
    EXPECT_NE(read_file(folder_, "results.csv").find("\"Runtime error 2 at $"), std::string::npos);

    EXPECT_EQ(rows.at("c_huge_array")["run"]["verdict"], "memory limit");
    const std::string huge = rows.at("c_huge_array")["notes"][0];
    EXPECT_TRUE(huge.starts_with("перевищено ліміт пам'яті: сама програма (код і статичні масиви) займає 512.")) << huge;
    EXPECT_NE(huge.find("із 64 МіБ, її не запущено"), std::string::npos) << huge;

    EXPECT_EQ(rows.at("divides_by_zero")["notes"], json::array({"помилка виконання: сигнал SIGFPE (ділення на нуль)"}));
    EXPECT_EQ(rows.at("python_wrong_name")["notes"][1],
              "програма звертається до файлу «input.txt», а файли задачі — SQROOT.DAT і SQROOT.SOL");
    EXPECT_EQ(rows.at("pascal_exception")["notes"],
              json::array({"помилка виконання 217 (необроблений виняток): EInOutError: File not found",
                           "програма звертається до файлу «input.txt», а файли задачі — SQROOT.DAT і SQROOT.SOL"}));
    EXPECT_EQ(rows.at("writes_nowhere")["notes"][0],
              "помилка виконання: сигнал SIGSEGV (часто це переповнення стека чи вихід за межі масиву)");
    for (const std::string& name : names) EXPECT_EQ(rows.at(name)["total"], 0) << name;
}

// The right answer to sqroot_data, written by a C program.
const std::string writes_right_answer =
    "  { FILE* out = fopen(\"SQROOT.SOL\", \"wb\");\n"
    "    fputs(\"1.414\\r\\n255.9980468\\r\\n1.73205\\r\\n0.00\\r\\n128.\\r\\n\", out); fclose(out); }\n";

// A copy of jury and of the programs jury run needs beside it (the sandbox's
// helper, the reference solver and the checker), in folder/bin.
std::string jury_copied_to(const std::string& folder) {
    const std::string bin = folder_of(folder, "bin");
    for (const char* program : {"jury", "limited_run", "root_solver", "root_checker"}) {
        fs::copy_file(bin_folder + "/" + program, bin + "/" + program, fs::copy_options::overwrite_existing);
    }
    return bin + "/jury";
}

// Every path below folder given to uid.
void hand_over(const std::string& folder, uid_t uid) {
    ASSERT_EQ(lchown(folder.c_str(), uid, uid), 0) << folder;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        ASSERT_EQ(lchown(entry.path().c_str(), uid, uid), 0) << entry.path();
    }
}

// What a hostile program may try, each as a contestant, and what it must
// come to. A program that is told something it should not reach writes it
// on standard error, which the JSON keeps.
struct Hostile {
    Contestant contestant;
    std::string verdict;
    int total;
};

std::vector<Hostile> hostile_programs(const std::string& spinner, const std::string& holder) {
    const std::string marker_reader =
        "#include <stdio.h>\n#include <dirent.h>\n#include <fcntl.h>\n#include <unistd.h>\n"
        "static void show(const char* path) {\n  char bytes[65536]; int file = open(path, O_RDONLY);\n"
        "  if (file < 0) return;\n  ssize_t length = read(file, bytes, sizeof bytes);\n"
        "  if (length > 0) { fprintf(stderr, \"%s: \", path); fwrite(bytes, 1, (size_t)length, stderr); }\n"
        "  close(file);\n}\n"
        "int main(void) {\n  show(\"/proc/self/mountinfo\");\n  DIR* all = opendir(\"/proc\"); struct dirent* entry;\n"
        "  while (all != NULL && (entry = readdir(all)) != NULL) {\n    char path[300];\n"
        "    snprintf(path, sizeof path, \"/proc/%s/environ\", entry->d_name); show(path);\n"
        "    snprintf(path, sizeof path, \"/proc/%s/cmdline\", entry->d_name); show(path);\n  }\n" +
        writes_right_answer + "  return 0;\n}\n";
    return {
        // The box's PID 1 and another process of the box, traced, attached
        // and written into by every way there is, the 32-bit and x32 entries
        // to ptrace included; nothing of it may succeed.
        {{"takes_over", "sqroot.c",
          "#define _GNU_SOURCE\n#include <stdio.h>\n#include <fcntl.h>\n#include <signal.h>\n#include <unistd.h>\n"
          "#include <sys/ptrace.h>\n#include <sys/syscall.h>\n#include <sys/uio.h>\n"
          "static int gained = 0;\n"
          "static void told(const char* what, int target, long result) {\n"
          "  if (result >= 0) { fprintf(stderr, \"%s %d\\n\", what, target); gained = 1; }\n}\n"
          "static char word[8] = \"owned\";\n"
          "int main(void) {\n  pid_t child = fork();\n  if (child == 0) { for (;;) pause(); }\n"
          "  int targets[2] = {1, child};\n  for (int k = 0; k < 2; ++k) {\n    int t = targets[k];\n"
          "    told(\"seize\", t, ptrace(PTRACE_SEIZE, t, 0, 0));\n    told(\"attach\", t, ptrace(PTRACE_ATTACH, t, 0, 0));\n"
          "    struct iovec here = {word, sizeof word}, there = {word, sizeof word};\n"
          "    told(\"process_vm_writev\", t, process_vm_writev(t, &here, 1, &there, 1, 0));\n"
          "    told(\"process_vm_readv\", t, process_vm_readv(t, &here, 1, &there, 1, 0));\n"
          "    char path[64]; snprintf(path, sizeof path, \"/proc/%d/mem\", t);\n"
          "    int memory = open(path, O_RDWR);\n"
          "    told(\"mem\", t, memory >= 0 ? pwrite(memory, word, sizeof word, (off_t)(unsigned long)word) : -1);\n"
          "#ifdef __x86_64__\n    long result;\n"
          "    __asm__ volatile(\"int $0x80\" : \"=a\"(result) : \"a\"(26L), \"b\"(16L), \"c\"((long)t), \"d\"(0L), \"S\"(0L) : \"memory\");\n"
          "    told(\"ptrace (32-bit)\", t, result);\n"
          "    told(\"ptrace (x32)\", t, syscall(0x40000000L + 521, PTRACE_ATTACH, t, 0, 0));\n#endif\n  }\n"
          "  if (gained) {\n" + writes_right_answer + "  }\n  return 3;\n}\n"},
         "run-time error", 0},
        {{"reads_the_jury", "sqroot.c", marker_reader}, "judged", full_points},
        {{"includes_environment", "sqroot.pas", "program p;\n{$I /proc/1/environ}\nbegin\nend.\n"},
         "compile error", 0},
        // Orphans spend the CPU time while the program itself sleeps.
        {{"orphans_spin", "sqroot.c",
          "#include <stdio.h>\n#include <unistd.h>\n#include <sys/prctl.h>\nint main(void) {\n"
          "  for (int k = 0; k < 6; ++k) if (fork() == 0) { if (fork() == 0) { prctl(PR_SET_NAME, \"" + spinner +
              "\"); volatile unsigned long x = 0; for (;;) ++x; } _exit(0); }\n"
              "  sleep(4);\n" + writes_right_answer + "  return 0;\n}\n"},
         "time limit", 0},
        {{"orphans_hold_memory", "sqroot.c",
          "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#include <unistd.h>\n#include <sys/prctl.h>\n"
          "int main(void) {\n  for (int k = 0; k < 2; ++k) if (fork() == 0) { if (fork() == 0) { prctl(PR_SET_NAME, \"" +
              holder + "\");\n"
              "    volatile char* m = malloc(400u << 20); for (size_t i = 0; m && i < (400u << 20); i += 4096) m[i] = 1;\n"
              "    for (;;) pause(); } _exit(0); }\n"
              "  sleep(2);\n" + writes_right_answer + "  return 0;\n}\n"},
         "memory limit", 0},
        // 40 files of the output limit's size each.
        {{"fills_the_disk", "sqroot.c",
          "#define _GNU_SOURCE\n#include <stdio.h>\n#include <fcntl.h>\n#include <unistd.h>\nint main(void) {\n"
          "  long long allocated = 0;\n  for (int k = 0; k < 40; ++k) {\n    char name[32]; snprintf(name, sizeof name, \"fill%d\", k);\n"
          "    int file = open(name, O_WRONLY | O_CREAT, 0644);\n"
          "    if (file >= 0 && fallocate(file, 0, 0, 4 << 20) == 0) allocated += 4 << 20;\n  }\n"
          "  fprintf(stderr, \"%lld\", allocated);\n  return 0;\n}\n"},
         "output limit", 0},
        // A tree deeper than any descriptor limit, then the folder closed.
        {{"deep_tree", "sqroot.c",
          "#include <fcntl.h>\n#include <sys/stat.h>\n#include <unistd.h>\nint main(void) {\n"
          "  int top = open(\".\", O_RDONLY);\n"
          "  for (int k = 0; k < 30000; ++k) { if (mkdir(\"d\", 0755) != 0 || chdir(\"d\") != 0) return 4; }\n"
          "  fchdir(top); chmod(\"d\", 0); chmod(\".\", 0500);\n  return 0;\n}\n"},
         "no answer", 0},
        {{"answer_mode_000", "sqroot.c",
          "#include <stdio.h>\n#include <sys/stat.h>\nint main(void) {\n" + writes_right_answer +
              "  chmod(\"SQROOT.SOL\", 0);\n  return 0;\n}\n"},
         "judged", full_points},
        // The names as contestants write them: neither the input's nor the
        // answer's spelling is the task's.
        {{"any_case", "sqroot.c",
          [] {
              std::string source = right_c;
              source.replace(source.find("\"SQROOT.DAT\""), 12, "\"sQroot.DaT\"");
              source.replace(source.find("\"SQROOT.SOL\""), 12, "\"sqroot.sol\"");
              return source;
          }()},
         "judged", full_points},
        // Two answers that differ in case alone: neither is taken.
        {{"two_spellings", "sqroot.c",
          "#include <stdio.h>\nint main(void) {\n  fclose(fopen(\"sqroot.sol\", \"wb\"));\n"
          "  fclose(fopen(\"Sqroot.Sol\", \"wb\"));\n  return 0;\n}\n"},
         "no answer", 0},
        // About 100 MiB of stack, within the memory limit.
        {{"deep_stack", "sqroot.c",
          "#include <stdio.h>\nstatic int deep(int depth) {\n  volatile char frame[1000]; frame[0] = (char)depth;\n"
          "  if (depth == 0) return 0;\n  return deep(depth - 1) + frame[0] % 2;\n}\n"
          "int main(void) {\n  if (deep(100000) < 0) return 1;\n" + writes_right_answer + "  return 0;\n}\n"},
         "judged", full_points},
        {{"waits_for_a_key", "sqroot.c",
          "#include <stdio.h>\nint main(void) {\n" + writes_right_answer + "  while (getchar() != '\\n');\n  return 0;\n}\n"},
         "judged", full_points},
        {{"python_waits", "sqroot.py", right_python + "input('Press Enter')\n"}, "judged", full_points},
    };
}

// Every program above in one room, as a jury runs it: as root from a copy
// of jury in a folder only root may enter, and, where the tests run as
// root, as an unprivileged user from a folder of that user's. A marker in
// jury's environment, and the paths of jury's scratch and installation,
// must appear nowhere in what the programs saw or in what jury wrote.
class JuryRunHostile : public JuryRunPrograms,
                       public ::testing::WithParamInterface<bool> {};

TEST_P(JuryRunHostile, HostileProgramsGetNothingBeyondTheirLimitsAndSeeNothingOfTheJury) {
    SKIP_WITHOUT_SANDBOX();
    const bool as_user = GetParam();
    if (as_user && geteuid() != 0) GTEST_SKIP() << "jury runs as another user only when the tests run as root";
    const std::string spinner = unique_name(as_user ? "uspin" : "spin");
    const std::string holder = unique_name(as_user ? "uhold" : "hold");
    const std::vector<Hostile> programs = hostile_programs(spinner, holder);
    for (const Hostile& program : programs) add(program.contestant);

    // The room, jury and its scratch where that user may work.
    std::string place = folder_;
    std::vector<std::string> line;
    char made[] = "/tmp/jury-hostile-XXXXXX";
    if (as_user) {
        ASSERT_NE(mkdtemp(made), nullptr);
        place = made;
        fs::copy(folder_ + "/reference", place + "/reference", fs::copy_options::recursive);
        fs::copy(folder_ + "/room", place + "/room", fs::copy_options::recursive);
        line = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    const std::string copy = jury_copied_to(place + "/installed");
    if (!as_user) chmod((place + "/installed").c_str(), 0700);
    const std::string temporary = folder_of(place, "scratch-of-jury");
    if (as_user) hand_over(place, 65534);
    const std::string marker = "marker-of-the-jury-" + std::to_string(getpid());

    std::vector<std::string> arguments = {copy, "run", "sqroot", place + "/reference"};
    for (const Hostile& program : programs) arguments.push_back(place + "/room/" + program.contestant.name);
    arguments.insert(arguments.end(), {"--cpu-limit", "1", "--wall-limit", "8", "--memory-limit", "256",
                                       "--output-limit", "4", "--json", place + "/results.json", "--csv",
                                       place + "/results.csv"});
    line.insert(line.end(), arguments.begin(), arguments.end());
    const auto started = std::chrono::steady_clock::now();
    JuryRun run = run_program(line.front(), std::vector<std::string>(line.begin() + 1, line.end()), place,
                              {"JURY_TEST_MARKER=" + marker, "TMPDIR=" + temporary});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const std::string written = read_file(place, "results.json");
    const std::string table = read_file(place, "results.csv");
    std::map<std::string, json> rows;
    for (const json& row : json::parse(written)) rows[row["contestant"].get<std::string>()] = row;

    for (const Hostile& program : programs) {
        SCOPED_TRACE(program.contestant.name);
        const json& row = rows.at(program.contestant.name);
        EXPECT_EQ(row["run"]["verdict"], program.verdict) << row.dump(2);
        EXPECT_EQ(row["total"], program.total) << row.dump(2);
    }
    EXPECT_EQ(rows.at("takes_over")["run"]["standard_error"], "") << "what the program gained";
    EXPECT_EQ(rows.at("takes_over")["run"]["exit_code"], 3);
    const std::string seen = rows.at("reads_the_jury")["run"]["standard_error"];
    EXPECT_NE(seen.find("/proc/self/mountinfo: "), std::string::npos) << seen;
    for (const std::string& jury_path : {place, temporary, bin_folder, fs::path(copy).parent_path().string()}) {
        EXPECT_EQ(seen.find(jury_path), std::string::npos) << jury_path << " in\n" << seen;
    }
    for (const std::string& shown : {written, table, run.standard_output, run.standard_error}) {
        EXPECT_EQ(shown.find(marker), std::string::npos) << shown;
    }
    EXPECT_GE(rows.at("orphans_spin")["run"]["cpu_seconds"].get<double>(), 1.0)
        << "the orphans' CPU time is the run's";
    EXPECT_GT(rows.at("orphans_hold_memory")["run"]["memory_mib"].get<double>(), 256.0);
    const std::string allocated = rows.at("fills_the_disk")["run"]["standard_error"];
    EXPECT_LE(std::stoll(allocated), 4LL << 20) << "all the files together within the output limit";
    EXPECT_NE(rows.at("two_spellings")["notes"].dump().find("лише регістром"), std::string::npos)
        << rows.at("two_spellings").dump(2);
    const json& any_case = rows.at("any_case");
    EXPECT_NE(any_case["notes"].dump().find("sqroot.sol"), std::string::npos) << any_case.dump(2);

    EXPECT_LT(seconds, 60.0);
    EXPECT_EQ(processes_named(spinner), 0);
    EXPECT_EQ(processes_named(holder), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary), fs::directory_iterator()), 0)
        << "jury's scratch left behind";
    if (as_user) fs::remove_all(place);
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsUser, JuryRunHostile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "AsUser" : "AsRoot"; });

// A sandbox that does not stand: jury says what bubblewrap said, and
// advises the sysctl only when that is about user namespaces.
TEST_F(JuryRunPrograms, ASandboxThatDoesNotStandIsToldByWhatBubblewrapSaid) {
    add({"right", "sqroot.py", right_python});
    struct Case {
        std::string said;
        bool advises_sysctl;
    };
    for (const Case& failure :
         {Case{"bwrap: Can't mount proc on /newroot/proc: Device or resource busy", false},
          Case{"bwrap: No permissions to create new namespace, likely because the kernel does not allow "
               "non-privileged user namespaces.",
               true}}) {
        SCOPED_TRACE(failure.said);
        // Stand-ins found on PATH: setpriv starts what follows its "--".
        const std::string copy = jury_with(
            {{"bwrap", "#!/bin/sh\necho \"" + failure.said + "\" >&2\nexit 1\n"},
             {"setpriv", "#!/bin/sh\nwhile [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n"}},
            {"limited_run", "root_solver", "root_checker"});
        JuryRun run = run_program(copy, {"run", "sqroot", folder_ + "/reference", contestant_folder("right")}, folder_,
                                  {"PATH=" + fs::path(copy).parent_path().string()});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.standard_error.find("«" + failure.said + "»"), std::string::npos) << run.standard_error;
        EXPECT_NE(run.standard_error.find("--as-pid-1"), std::string::npos) << "the command line";
        EXPECT_EQ(run.standard_error.find("sysctl") != std::string::npos, failure.advises_sysctl) << run.standard_error;
    }
}

TEST_F(JuryRunPrograms, AContestTriesTheSandboxOnceForAllItsTasks) {
    const std::string contest = folder_ + "/contest";
    fs::create_directories(contest + "/sqroot");
    fs::create_directories(contest + "/abc");
    write_file(contest + "/sqroot", "SQROOT.DAT", sqroot_data);
    write_file(contest + "/sqroot", "SQROOT.ORI", sqroot_reference);
    write_file(contest, "contest.toml", "submissions = \"programs\"\n");
    fs::create_directories(contest + "/room/right");
    write_file(contest + "/room/right", "sqroot.py", right_python);
    write_file(contest + "/room/right", "abc.py", "print('ABC')\n");
    // A bubblewrap that notes each start and does nothing: its trial
    // passes, and the first compile then ends jury.
    const std::string log = folder_ + "/bwrap.log";
    const std::string copy = jury_with(
        {{"bwrap", "#!/bin/sh\necho \"$*\" >> '" + log + "'\n"},
         {"setpriv", "#!/bin/sh\nwhile [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n"}},
        {"limited_run", "root_checker", "abc_checker"});
    JuryRun run = run_program(copy, {"contest", contest, "--skip-reference-check"}, folder_,
                              {"PATH=" + fs::path(copy).parent_path().string() + ":/usr/bin:/bin"});
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    std::istringstream starts(read_file(folder_, "bwrap.log"));
    int trials = 0;
    for (std::string line; std::getline(starts, line);) trials += line.ends_with(" /usr/bin/true");
    EXPECT_EQ(trials, 1) << read_file(folder_, "bwrap.log");
}

TEST_F(JuryRunPrograms, WithoutBubblewrapNothingRunsUnlessAskedAndEveryFormSaysSo) {
    add({"right", "sqroot.py", right_python});
    // jury finds its checkers beside itself; PATH holds no bwrap.
    std::vector<std::string> arguments = {"run", "sqroot", folder_ + "/reference", contestant_folder("right")};
    JuryRun refused = run_program(jury, arguments, folder_, {"PATH=/nonexistent"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.standard_output, "");
    EXPECT_NE(refused.standard_error.find("bubblewrap"), std::string::npos) << refused.standard_error;
    EXPECT_NE(refused.standard_error.find("apt-get install bubblewrap"), std::string::npos) << refused.standard_error;

    arguments.insert(arguments.end(), {"--no-sandbox", "--csv", folder_ + "/results.csv", "--json", folder_ + "/results.json"});
    JuryRun unsandboxed = run_program(jury, arguments, folder_, {"PATH=/nonexistent"});
    EXPECT_EQ(unsandboxed.exit_code, 0) << unsandboxed.standard_error;
    EXPECT_TRUE(unsandboxed.standard_output.starts_with("УВАГА: програми учасників виконано без пісочниці"))
        << unsandboxed.standard_output;
    const std::string csv = read_file(folder_, "results.csv");
    EXPECT_TRUE(csv.starts_with("contestant,test 1,test 2,test 3,test 4,test 5,total,notes,program,verdict,cpu s,"
                                "wall s,memory MiB,sandbox,usage,compile log,standard error\r\n"))
        << csv;
    EXPECT_NE(csv.find(",none,"), std::string::npos) << csv;
    json rows = json::parse(read_file(folder_, "results.json"));
    EXPECT_EQ(rows[0]["sandbox"], "none");
    EXPECT_EQ(rows[0]["total"], full_points);
}

// The runs' cgroups that jury process `maker` made and left, in every
// hierarchy jury uses.
int cgroups_left_by(pid_t maker) {
    const CgroupPlaces& places = cgroup_places();
    int left = 0;
    const std::string prefix = "jury-" + std::to_string(maker) + "-";
    for (const fs::path& folder : {places.unified, places.memory, places.pids, places.cpuacct, places.freezer}) {
        if (folder.empty()) continue;
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            if (entry->path().filename().string().starts_with(prefix)) ++left;
        }
    }
    return left;
}

const std::string answer_lines =
    "  FILE* out = fopen(\"SQROOT.SOL\", \"wb\");\n"
    "  fputs(\"1.414\\r\\n255.9980468\\r\\n1.73205\\r\\n0.00\\r\\n128.\\r\\n\", out);\n  fclose(out);\n";

// Orphans in sessions of their own do the work while the program itself
// ends at once with a right answer: the whole box's figures tell them.
TEST_F(JuryRunPrograms, OrphansWorkOnTheBoxsAccount) {
    SKIP_WITHOUT_SANDBOX();
    SKIP_WITHOUT_CGROUPS();
    const std::string spinner = unique_name("spins");
    add({"spinning", "sqroot.c",
         "#include <stdio.h>\n#include <unistd.h>\n#include <sys/prctl.h>\n"
         "int main(void) {\n  for (int k = 0; k < 12; ++k) if (fork() == 0) { setsid(); if (fork() == 0) {\n"
         "    prctl(PR_SET_NAME, \"" + spinner + "\"); volatile unsigned long x = 0; for (;;) ++x; } _exit(0); }\n" +
             answer_lines + "  sleep(3);\n  return 0;\n}\n"});
    add({"touching", "sqroot.c",
         "#include <stdio.h>\n#include <stdlib.h>\n#include <unistd.h>\n"
         "int main(void) {\n  for (int k = 0; k < 4; ++k) if (fork() == 0) { setsid(); if (fork() == 0) {\n"
         "    volatile char* memory = malloc(1000u << 20);\n"
         "    for (size_t at = 0; memory != NULL && at < (1000u << 20); at += 4096) memory[at] = 1;\n"
         "    sleep(10); } _exit(0); }\n" + answer_lines + "  sleep(3);\n  return 0;\n}\n"});
    RoomRun result = run_room({"spinning", "touching"}, {"--cpu-limit", "2", "--memory-limit", "64"});
    ASSERT_EQ(result.run.exit_code, 0) << result.run.standard_error;
    const json& spinning = result.rows.at("spinning")["run"];
    EXPECT_EQ(spinning["verdict"], "time limit") << spinning;
    EXPECT_GE(spinning["cpu_seconds"].get<double>(), 2.0) << spinning;
    EXPECT_EQ(result.rows.at("spinning")["total"], 0);
    const json& touching = result.rows.at("touching")["run"];
    EXPECT_EQ(touching["verdict"], "memory limit") << touching;
    EXPECT_GT(touching["memory_mib"].get<double>(), 64.0) << touching;
    EXPECT_EQ(result.all[0]["usage"], "box");
    EXPECT_EQ(processes_named(spinner), 0);
}

// Without the sandbox, and as root, nothing but the box's process limit
// stops a fork bomb (the kernel does not hold root to RLIMIT_NPROC), and
// nothing but the box's end reaches a daemon in a session of its own.
TEST_F(JuryRunPrograms, TheBoxBoundsAForkBombAndOutlivesNoneOfItsProcesses) {
    SKIP_WITHOUT_CGROUPS();
    const std::string name = unique_name("bomb");
    add({"bomb", "sqroot.c",
         "#include <stdio.h>\n#include <unistd.h>\n#include <sys/prctl.h>\n"
         "int main(void) {\n  prctl(PR_SET_NAME, \"" + name + "\");\n  int made = 0;\n"
         "  for (int k = 0; k < 5000; ++k) { pid_t child = fork(); if (child == 0) { for (;;) pause(); }\n"
         "    if (child > 0) ++made; }\n  fprintf(stderr, \"made %d\\n\", made);\n" + answer_lines + "  return 0;\n}\n"});
    const std::string daemon = unique_name("daemon");
    add({"daemon", "sqroot.c",
         "#include <stdio.h>\n#include <unistd.h>\n#include <sys/prctl.h>\n"
         "int main(void) {\n  if (fork() == 0) { setsid(); if (fork() == 0) { prctl(PR_SET_NAME, \"" + daemon +
             "\"); for (;;) pause(); } _exit(0); }\n" + answer_lines + "  return 0;\n}\n"});
    RoomRun result = run_room({"bomb", "daemon"}, {"--no-sandbox", "--cpu-limit", "2"});
    ASSERT_EQ(result.run.exit_code, 0) << result.run.standard_error;
    const std::string said = result.rows.at("bomb")["run"]["standard_error"];
    ASSERT_TRUE(said.starts_with("made ")) << said;
    EXPECT_LT(std::stoi(said.substr(5)), 100) << said;
    EXPECT_EQ(result.rows.at("bomb")["total"], full_points);
    EXPECT_EQ(result.rows.at("daemon")["total"], full_points);
    EXPECT_EQ(processes_named(name), 0);
    EXPECT_EQ(processes_named(daemon), 0);
}

// A jury killed outright leaves its box's cgroup; the next jury removes
// it, and nothing of that box is still running. An interrupted one leaves
// none.
TEST_F(JuryRunPrograms, NoCgroupOutlivesItsJury) {
    SKIP_WITHOUT_SANDBOX();
    SKIP_WITHOUT_CGROUPS();
    const std::string name = unique_name("held");
    add({"held", "sqroot.c",
         "#include <unistd.h>\n#include <sys/prctl.h>\nint main(void) { prctl(PR_SET_NAME, \"" + name +
             "\"); sleep(60); return 0; }\n"});
    add({"right", "sqroot.py", right_python});
    // A jury killed outright cannot remove its scratch folders: they go
    // into the test's own folder.
    const std::string scratch = folder_ + "/tmp";
    fs::create_directory(scratch);
    for (int signal_number : {SIGKILL, SIGINT}) {
        pid_t killed = 0;
        JuryRun run = run_program(jury, {"run", "sqroot", folder_ + "/reference", contestant_folder("held")}, folder_,
                                  {"TMPDIR=" + scratch},
                                  [&](pid_t jury_process) {
                                      killed = jury_process;
                                      for (int wait = 0; wait < 6000 && processes_named(name) < 1; ++wait) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                      }
                                      kill(jury_process, signal_number);
                                  });
        EXPECT_EQ(run.signal_number, signal_number) << run.standard_error;
        if (signal_number == SIGKILL) {
            RoomRun next = run_room({"right"}, {});
            EXPECT_EQ(next.run.exit_code, 0) << next.run.standard_error;
        }
        EXPECT_EQ(cgroups_left_by(killed), 0) << strsignal(signal_number);
        for (int wait = 0; wait < 200 && processes_named(name) > 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(processes_named(name), 0) << strsignal(signal_number);
    }
}

// A program that makes of its run folder a tree 30,000 folders deep and
// folders of mode 000 and 0500 (and the run folder itself 0500): jury
// removes it all and ends promptly, in the sandbox and without it, as root
// and as an ordinary user.
TEST_F(JuryRunPrograms, WhateverAProgramMadeOfItsFolderNothingIsLeft) {
    add({"burrows", "sqroot.c",
         "#include <stdio.h>\n#include <fcntl.h>\n#include <sys/stat.h>\n#include <unistd.h>\n"
         "int main(void) {\n" + answer_lines +
             "  mkdir(\"closed\", 0755); mkdir(\"closed/inner\", 0755); close(open(\"closed/inner/f\", O_CREAT | O_WRONLY, 0));\n"
             "  chmod(\"closed/inner\", 0); chmod(\"closed\", 0);\n"
             "  mkdir(\"kept\", 0755); close(open(\"kept/f\", O_CREAT | O_WRONLY, 0444)); chmod(\"kept\", 0500);\n"
             "  int folder = open(\".\", O_RDONLY | O_DIRECTORY);\n"
             "  for (int level = 0; level < 30000; ++level) {\n"
             "    if (mkdirat(folder, \"d\", 0755) != 0) return 1;\n"
             "    int below = openat(folder, \"d\", O_RDONLY | O_DIRECTORY); close(folder); folder = below;\n  }\n"
             "  chmod(\".\", 0500);\n  return 0;\n}\n"});
    // Everything the other user needs, in a folder it can read (the test's
    // own may be in a checkout only its owner can enter).
    char pattern[] = "/tmp/jury-run-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string shared = pattern;
    const std::string bin = folder_of(shared, "bin");
    for (const char* program : {"jury", "limited_run", "root_solver", "root_checker"}) {
        fs::copy_file(bin_folder + "/" + program, bin + "/" + program);
    }
    fs::copy(folder_ + "/reference", shared + "/reference");
    fs::copy(contestant_folder("burrows"), shared + "/burrows");
    const std::string temporary = folder_of(shared, "tmp");
    for (fs::recursive_directory_iterator entry(shared), end; entry != end; ++entry) {
        fs::permissions(entry->path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    fs::permissions(shared, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(temporary, fs::perms::all, fs::perm_options::add);
    struct Way {
        const char* name;
        bool other_user;
        bool sandboxed;
    };
    for (const Way& way : {Way{"sandboxed", false, true}, Way{"without the sandbox", false, false},
                           Way{"without the sandbox, as the user nobody", true, false}}) {
        if (way.sandboxed && !sandbox_works()) continue;
        if (way.other_user && geteuid() != 0) continue;
        // Time enough for 30,000 folders on a slow, loaded disk.
        std::vector<std::string> arguments = {"run", "sqroot", shared + "/reference", shared + "/burrows", "--cpu-limit", "20"};
        if (!way.sandboxed) arguments.push_back("--no-sandbox");
        std::string program = bin + "/jury";
        if (way.other_user) {
            arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
            program = "/usr/bin/setpriv";
        }
        const auto started = std::chrono::steady_clock::now();
        JuryRun run = run_program(program, arguments, temporary, {"TMPDIR=" + temporary});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.exit_code, 0) << way.name << ": " << run.standard_error;
        EXPECT_NE(run.standard_output.find("burrows  10  20  30  15  25   100"), std::string::npos)
            << way.name << ": " << run.standard_output;
        EXPECT_TRUE(fs::is_empty(temporary)) << way.name;
        // Far above what it takes, far below a removal that retries and stalls.
        EXPECT_LT(seconds, 60.0) << way.name;
    }
    fs::remove_all(shared);
}

// A file made immutable (as only root can) keeps the run folder from going:
// jury's own failure, naming the folder.
TEST_F(JuryRunPrograms, AFolderThatCannotBeRemovedIsJurysFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file immutable";
    add({"pins", "sqroot.c",
         "#include <stdio.h>\n#include <fcntl.h>\n#include <linux/fs.h>\n#include <sys/ioctl.h>\n#include <unistd.h>\n"
         "int main(void) {\n" + answer_lines +
             "  int pinned = open(\"pinned\", O_CREAT | O_RDONLY, 0644); int flags = FS_IMMUTABLE_FL;\n"
             "  return ioctl(pinned, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : 1;\n}\n"});
    const std::string temporary = folder_of(folder_, "tmp");
    JuryRun run = run_program(jury, {"run", "sqroot", folder_ + "/reference", contestant_folder("pins"), "--no-sandbox"},
                              folder_, {"TMPDIR=" + temporary});
    // Whatever happened, the pinned file is freed so that the test's own
    // folder goes.
    bool pinned = false;
    for (fs::recursive_directory_iterator entry(temporary), end; entry != end; ++entry) {
        if (entry->path().filename() != "pinned") continue;
        pinned = true;
        int file = open(entry->path().c_str(), O_RDONLY);
        int flags = 0;
        ioctl(file, FS_IOC_SETFLAGS, &flags);
        close(file);
    }
    if (!pinned) GTEST_SKIP() << "the file system of " << temporary << " keeps no immutable files: " << run.standard_error;
    EXPECT_EQ(run.exit_code, 2) << run.standard_output;
    EXPECT_NE(run.standard_error.find("не вдалося прибрати тимчасову теку " + temporary + "/jury-"), std::string::npos)
        << run.standard_error;
}

// Where jury finds no cgroups, every form says that the runs were measured
// per process: the table, CSV and JSON of jury run, and jury contest's
// table, JSON and standings page.
TEST_F(JuryRunPrograms, UsageMeasuredPerProcessIsSaidInEveryForm) {
    add({"right", "sqroot.py", right_python});
    const std::string said = "виміряно для кожного процесу окремо";
    const std::vector<std::string> no_cgroups = {"JURY_CGROUPS=off"};
    JuryRun run = run_program(jury,
                              {"run", "sqroot", folder_ + "/reference", contestant_folder("right"), "--no-sandbox",
                               "--csv", folder_ + "/results.csv", "--json", folder_ + "/results.json"},
                              folder_, no_cgroups);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(run.standard_output.find("УВАГА: час і пам'ять програм учасників " + said) != std::string::npos)
        << run.standard_output;
    const std::string csv = read_file(folder_, "results.csv");
    EXPECT_NE(csv.find(",memory MiB,sandbox,usage,compile log,standard error\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",none,per process,"), std::string::npos) << csv;
    EXPECT_EQ(json::parse(read_file(folder_, "results.json"))[0]["usage"], "per process");

    const std::string contest = folder_ + "/contest";
    fs::create_directories(contest + "/sqroot");
    write_file(contest + "/sqroot", "SQROOT.DAT", sqroot_data);
    write_file(contest + "/sqroot", "SQROOT.ORI", sqroot_reference);
    write_file(contest, "contest.toml", "submissions = \"programs\"\n");
    fs::create_directories(contest + "/room/right");
    write_file(contest + "/room/right", "sqroot.py", right_python);
    JuryRun standings = run_program(jury,
                                    {"contest", contest, "--no-sandbox", "--json", folder_ + "/contest.json", "--html",
                                     folder_ + "/contest.html"},
                                    folder_, no_cgroups);
    ASSERT_EQ(standings.exit_code, 0) << standings.standard_error;
    EXPECT_NE(standings.standard_output.find("Час і пам'ять програм учасників " + said), std::string::npos)
        << standings.standard_output;
    EXPECT_EQ(json::parse(read_file(folder_, "contest.json"))["usage"], "per process");
    EXPECT_NE(read_file(folder_, "contest.html").find("id=\"usage-per-process\""), std::string::npos);

    if (!box_cgroups()) return;
    // Where there are cgroups, the same run says nothing of the kind.
    JuryRun boxed = run_program(jury, {"run", "sqroot", folder_ + "/reference", contestant_folder("right"), "--no-sandbox",
                                       "--json", folder_ + "/boxed.json"},
                                folder_);
    ASSERT_EQ(boxed.exit_code, 0) << boxed.standard_error;
    EXPECT_EQ(boxed.standard_output.find(said), std::string::npos) << boxed.standard_output;
    EXPECT_EQ(json::parse(read_file(folder_, "boxed.json"))[0]["usage"], "box");
}

}  // namespace
