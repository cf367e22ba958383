// jury's own failures end the way the help promises, on the real binary: an
// output file that cannot be written, a limit of the machine, a checker that
// cannot start, signals the caller ignores, interruptions during slow work,
// checkers that leave processes behind. None of them is ever a contestant's
// zero, and none leaves anything behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "jury_run.h"
#include "program_run.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string sqroot_reference = "2\r\n40\r\n1.414\r\n60\r\n1.732\r\n";
const std::string right_sqroot_answer = "1.414\r\n1.732\r\n";

long entries_in(const std::string& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// A room of contestants c0 … c(count-1), each with the right SQROOT answer,
// and its reference folder; the arguments of `jury judge sqroot` for it.
std::vector<std::string> sqroot_room(const std::string& work, int count) {
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference);
    std::vector<std::string> arguments = {"judge", "sqroot", reference};
    for (int k = 0; k < count; ++k) {
        const std::string name = numbered("c", k);
        write_file(folder_of(work, name), "SQROOT.SOL", right_sqroot_answer);
        arguments.push_back(work + "/" + name);
    }
    return arguments;
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// --- output files -----------------------------------------------------------

TEST(OutputFile, AFolderAtTheNameOrAMissingFolderIsRefusedBeforeJudging) {
    const std::string work = make_scratch_folder();
    const std::vector<std::string> room = sqroot_room(work, 2);
    folder_of(work, "taken.csv");
    write_file(work, "plain_file", "x");
    struct Case {
        std::vector<std::string> options;
        std::string says;
    };
    for (const Case& bad : {Case{{"--csv", "taken.csv"}, "taken.csv: на цьому місці стоїть тека"},
                            Case{{"--json", "no_folder/r.json"}, "no_folder/r.json: такої теки чи файлу немає"},
                            Case{{"--csv", "plain_file/r.csv"}, "частина шляху не є текою"},
                            Case{{"--json", work + "/"}, "на цьому місці стоїть тека"}}) {
        SCOPED_TRACE(bad.options[1]);
        JuryRun run = run_program(jury, with(room, bad.options), work);
        EXPECT_EQ(run.exit_code, 2) << run.standard_error;
        EXPECT_EQ(run.standard_output, "") << "judged before the output was found unwritable";
        EXPECT_NE(run.standard_error.find(bad.says), std::string::npos) << run.standard_error;
    }
    EXPECT_TRUE(fs::is_directory(work + "/taken.csv"));
    EXPECT_EQ(entries_in(work + "/taken.csv"), 0);
}

// The rename over a file of another user in a sticky folder is refused by the
// system only when jury writes, after the judging; its reason must reach the
// jury, and the old file stays as it was. Needs root, to make the other user's
// files and run jury as yet another user.
TEST(OutputFile, AFileOfAnotherUserInAStickyFolderEndsWithTwoAndStaysAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's files";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    // Under /tmp, where every folder on the way can be searched by anyone.
    std::string pattern = "/tmp/jury-sticky-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string work = pattern;
    fs::permissions(work, fs::perms(0755));
    const std::string own_jury = jury_beside(work, {});
    fs::copy_file(bin_folder + "/abc_checker", work + "/bin/abc_checker");
    const std::string contestant = folder_of(work, "contestant");
    write_file(contestant, "ABC.SOL", "abc\r\n");
    const std::string sticky = folder_of(work, "shared");
    fs::permissions(sticky, fs::perms(01777));
    ASSERT_EQ(chown(sticky.c_str(), 1, 1), 0);  // daemon's folder
    write_file(sticky, "r.csv", "STALE\n");
    ASSERT_EQ(chown((sticky + "/r.csv").c_str(), 2, 2), 0);  // bin's file
    const std::string temporary = folder_of(work, "tmp");
    fs::permissions(temporary, fs::perms(01777));
    const std::string open_to_all = folder_of(work, "open");
    fs::permissions(open_to_all, fs::perms(0777));

    JuryRun run = run_program("/usr/bin/setpriv",
                              {"--reuid=65534", "--regid=65534", "--clear-groups", "--", own_jury, "judge", "abc", work,
                               contestant, "--csv", sticky + "/r.csv", "--json", open_to_all + "/r.json"},
                              work, {"TMPDIR=" + temporary});
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    EXPECT_NE(run.standard_error.find("не вдалося записати " + sticky + "/r.csv: немає прав"), std::string::npos)
        << run.standard_error;
    EXPECT_EQ(read_file(sticky, "r.csv"), "STALE\n");
    // The files after the one that failed are written all the same.
    EXPECT_NE(read_file(open_to_all, "r.json").find("\"contestant\""), std::string::npos);
    EXPECT_EQ(entries_in(sticky), 1) << "the temporary file was left";
    EXPECT_EQ(entries_in(temporary), 0);
    fs::remove_all(work);
}

// --- limits of the machine ------------------------------------------------------------

// Under a low limit of open files, jury either judges the room whole and
// right or stops with exit code 2 and a line; it never gives a contestant a
// zero for its own trouble, and never leaves a scratch folder behind.
TEST(MachineLimit, TooFewFileDescriptorsStopTheRunWithTwoAndLeaveNothing) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks need free descriptors (a dynamic type is
    // checked by probing memory through a pipe), so without any they report
    // faults that are not there.
    GTEST_SKIP() << "the sanitizers' checks themselves fail without free descriptors";
#endif
    const std::string work = make_scratch_folder();
    const std::string temporary = folder_of(work, "tmp");
    const std::vector<std::string> room = sqroot_room(work, 30);
    std::string right_csv = "contestant,test 1,test 2,total,notes\r\n";
    for (int k = 0; k < 30; ++k) right_csv += numbered("c", k) + ",40,60,100,\r\n";
    int stopped = 0;
    for (int limit : {6, 8, 10, 12, 14, 16, 20, 24, 64}) {
        const std::string ulimit = numbered("ulimit -n ", limit);
        SCOPED_TRACE(ulimit);
        fs::remove(work + "/r.csv");
        std::vector<std::string> arguments = {"-c", ulimit + " && exec \"$@\"", "sh", jury};
        JuryRun run = run_program("/bin/sh", with(arguments, with(room, {"--jobs", "8", "--csv", "r.csv"})), work,
                                  {"TMPDIR=" + temporary});
        EXPECT_EQ(run.signal_number, 0);
        EXPECT_EQ(entries_in(temporary), 0) << "scratch folders left";
        if (run.exit_code == 2) {
            ++stopped;
            EXPECT_EQ(run.standard_output, "");
            EXPECT_NE(run.standard_error, "");
            EXPECT_FALSE(file_exists(work, "r.csv"));
        } else {
            EXPECT_EQ(run.exit_code, 0) << run.standard_error;
            EXPECT_EQ(read_file(work, "r.csv"), right_csv);
        }
    }
    EXPECT_GT(stopped, 0) << "no limit was low enough to test";
}

// --- checkers that cannot start, and their exit code 127 ------------------------

TEST(CheckerStart, ACheckerThatCannotStartIsJurysFailureWhileItsOwnCode127IsAnExitCode) {
    const std::string work = make_scratch_folder();
    const std::string room = folder_of(work, "room");
    const std::vector<std::string> arguments = sqroot_room(room, 2);
    const std::string temporary = folder_of(work, "tmp");
    {
        const std::string own_jury = jury_beside(folder_of(work, "exits_127"), {{"root_checker", "exit 127\n"}});
        // A stand-in checker would not pass the reference check's dry run.
        JuryRun run = run_program(own_jury, with(arguments, {"--json", "r.json", "--skip-reference-check"}), work,
                                  {"TMPDIR=" + temporary});
        EXPECT_EQ(run.exit_code, 1) << run.standard_error;
        const json rows = json::parse(read_file(work, "r.json"));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].at("notes"), json({"еталон не перевірено перед перевіркою (--skip-reference-check)",
                                             "програма завершилася з кодом 127"}));
    }
    const std::string bad_interpreter = folder_of(work, "bad_interpreter");
    jury_beside(bad_interpreter, {});
    write_file(bad_interpreter + "/bin", "root_checker", "#!/nonexistent/interpreter\n");
    fs::permissions(bad_interpreter + "/bin/root_checker", fs::perms::owner_all);
    for (const std::string command : {"judge", "check"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> words = command == "judge" ? with(arguments, {"--csv", "r.csv"})
                                                            : std::vector<std::string>{"check", room + "/reference"};
        JuryRun run = run_program(bad_interpreter + "/bin/jury", words, work, {"TMPDIR=" + temporary});
        EXPECT_EQ(run.exit_code, 2) << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
        EXPECT_NE(run.standard_error.find("не вдалося запустити " + bad_interpreter + "/bin/root_checker: "),
                  std::string::npos)
            << run.standard_error;
        EXPECT_FALSE(file_exists(work, "r.csv"));
        EXPECT_EQ(entries_in(temporary), 0);
    }
}

// --- processes a checker leaves behind -------------------------------------------

// Whether a process still exists (a zombie handed to init counts as gone
// once init has reaped it, which may take a moment).
bool still_exists(pid_t pid) {
    for (int wait = 0; wait < 200; ++wait) {
        if (kill(pid, 0) != 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(LeftProcesses, NoProcessAStandInCheckerLeavesOutlivesTheRun) {
    struct Case {
        const char* what;
        std::string script;  // each process it leaves adds its id to $PIDS and, for the checker to wait on, to ./mine
        int left;
    };
    const auto waiting_for = [](int count) {
        return "while [ $(cat mine 2>/dev/null | wc -l) -lt " + std::to_string(count) + " ]; do sleep 0.01; done\n";
    };
    const std::vector<Case> cases = {
        {"a child in the background", "sleep 60 </dev/null >/dev/null 2>&1 &\necho $! >> \"$PIDS\"\n", 1},
        {"a child that calls setsid",
         "setsid sh -c 'echo $$ >> \"$PIDS\"; echo $$ >> mine; exec sleep 60' </dev/null >/dev/null 2>&1 &\n" + waiting_for(1), 1},
        {"a setsid child with a child of its own",
         "setsid sh -c 'sleep 60 & echo $! | tee -a mine >> \"$PIDS\"; echo $$ | tee -a mine >> \"$PIDS\"; wait' </dev/null >/dev/null 2>&1 &\n" +
             waiting_for(2),
         2},
    };
    for (const Case& checker : cases) {
        SCOPED_TRACE(checker.what);
        const std::string work = make_scratch_folder();
        const std::string pids = work + "/pids";
        write_file(work, "pids", "");
        const std::string own_jury = jury_beside(work, {{"root_checker", checker.script + "echo ended >&2\n"}});
        const int contestants = 3;
        JuryRun run = run_program(own_jury, with(sqroot_room(work, contestants), {"--jobs", "2", "--skip-reference-check"}), work,
                                  {"PIDS=" + pids});
        EXPECT_EQ(run.exit_code, 1) << run.standard_error;
        std::istringstream listed(read_file(work, "pids"));
        int count = 0;
        for (pid_t pid; listed >> pid; ++count) EXPECT_FALSE(still_exists(pid)) << "process " << pid << " outlived jury";
        EXPECT_EQ(count, checker.left * contestants);
    }
}

// --- jury solve sqroot -----------------------------------------------------------

TEST(SolveSqroot, AReferenceTheCheckerCannotReadIsExitTwoAtItsLineAndZeroTestsAnEmptyAnswer) {
    struct Case {
        const char* file;
        std::string bytes;
        int exit_code;
        std::string answer;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"SQROOT.ORI", "2\r\n10\r\n1.414\r\nten\r\n1.732\r\n", 2, "1.414\r\n", "SQROOT.ORI:4: «ten» не є числом"},
        {"SQROOT.ORI", "3\r\n", 2, "", "SQROOT.ORI:1: файл закінчився перед першим тестом"},
        {"SQROOT.ORI", "many\r\n", 2, "", "SQROOT.ORI:1: «many» не є числом"},
        {"SQROOT.ORI", "0\r\n", 0, "", ""},
        {"SQROOT.DAT", "0\r\n", 0, "", ""},
    };
    for (const Case& solve : cases) {
        SCOPED_TRACE(solve.bytes);
        const std::string work = make_scratch_folder();
        write_file(work, solve.file, solve.bytes);
        JuryRun run = run_program(jury, {"solve", "sqroot", work}, work, {"TMPDIR=" + folder_of(work, "tmp")});
        EXPECT_EQ(run.exit_code, solve.exit_code) << run.standard_error;
        EXPECT_EQ(run.standard_output, solve.answer);
        EXPECT_NE(run.standard_error.find(solve.says), std::string::npos) << run.standard_error;
        if (solve.exit_code == 0) {
            EXPECT_EQ(run.standard_error, "");
        }
    }
}

// --- notes, folders and cells -------------------------------------------------------

// A checker that prints a line of a million characters and a thousand more: the table's line
// stays a few hundred characters, cut with "…", while the JSON keeps the
// console text whole.
TEST(Notes, AreCutToAFewHundredCharactersWhileTheJsonKeepsTheWholeConsoleText) {
    const std::string work = make_scratch_folder();
    const std::string own_jury = jury_beside(
        work, {{"root_checker", "head -c 1000000 /dev/zero | tr '\\0' x >&2\nprintf '\\r\\n' >&2\n"
                                "seq 1 1000 | sed 's/$/\\r/' >&2\n"}});
    JuryRun run = run_program(own_jury, with(sqroot_room(work, 1), {"--json", "r.json", "--skip-reference-check"}), work);
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    const size_t table_line = run.standard_output.find('\n') + 1;
    const std::string row = run.standard_output.substr(table_line);
    EXPECT_LT(row.size(), 1200u) << row.size();
    EXPECT_NE(row.find("xxx…"), std::string::npos);
    const json results = json::parse(read_file(work, "r.json"));
    const std::string console_text = results[0].at("console_text");
    EXPECT_TRUE(console_text.starts_with(std::string(1000000, 'x') + "\r\n1\r\n2\r\n"));
    EXPECT_TRUE(console_text.ends_with("\r\n1000\r\n"));
    std::string notes;
    for (const std::string note : results[0].at("notes")) notes += note + "; ";
    EXPECT_LT(notes.size(), 1200u);
    EXPECT_NE(notes.find("програма перевірки не вивела загальної суми"), std::string::npos) << notes;
}

TEST(ContestantFolder, GivenAsASymlinkIsJudgedWithANoteNamingItsTarget) {
    const std::string work = make_scratch_folder();
    const std::vector<std::string> room = sqroot_room(work, 1);
    fs::create_directory_symlink("c0", work + "/alias");
    JuryRun run = run_program(jury, {"judge", "sqroot", room[2], work + "/alias/", "--csv", "r.csv"}, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(read_file(work, "r.csv"),
              "contestant,test 1,test 2,total,notes\r\nalias,40,60,100,тека учасника — символьне посилання на c0\r\n");
}

// Text cells that a spreadsheet would take for a formula get a leading ' in
// the CSV; the JSON keeps them as they are. A folder named like an option
// is a folder after --.
TEST(Csv, CellsThatLookLikeFormulasGetALeadingQuoteAndFoldersComeAfterTwoDashes) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference);
    std::vector<std::string> arguments = {"judge", "sqroot", reference, "--csv", "r.csv", "--json", "r.json", "--"};
    for (const std::string name : {"=SUM(A1)", "+1", "-h", "@cmd", "\tx", "plain"}) {
        write_file(folder_of(work, name), "SQROOT.SOL", right_sqroot_answer);
        arguments.push_back(name);
    }
    JuryRun run = run_program(jury, arguments, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(read_file(work, "r.csv"),
              "contestant,test 1,test 2,total,notes\r\n'=SUM(A1),40,60,100,\r\n'+1,40,60,100,\r\n'-h,40,60,100,\r\n"
              "'@cmd,40,60,100,\r\n'\tx,40,60,100,\r\nplain,40,60,100,\r\n");
    const json results = json::parse(read_file(work, "r.json"));
    EXPECT_EQ(results[0].at("contestant"), "=SUM(A1)");
    EXPECT_EQ(results[2].at("contestant"), "-h");
}

// --- signals ------------------------------------------------------------------------

// A signal that the caller ignores (nohup, trap '' INT) does not stop jury:
// sent to it several times while its checkers run, it changes nothing.
TEST(IgnoredSignal, StaysIgnoredAndTheRunFinishes) {
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(sigabbrev_np(signal_number));
        const std::string work = make_scratch_folder();
        const std::string own_jury =
            jury_beside(work, {{"root_checker", "sleep 0.4\nexec '" + bin_folder + "/root_checker'\n"}});
        std::vector<std::string> arguments = {"-c", "trap '' " + std::string(sigabbrev_np(signal_number)) + " && exec \"$@\"",
                                              "sh", own_jury};
        arguments = with(arguments, with(sqroot_room(work, 4), {"--jobs", "2", "--csv", "r.csv"}));
        JuryRun run = run_program("/bin/sh", arguments, work, {}, [&](pid_t jury_process) {
            for (int k = 0; k < 5; ++k) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                kill(jury_process, signal_number);
            }
        });
        EXPECT_EQ(run.signal_number, 0);
        EXPECT_EQ(run.exit_code, 0) << run.standard_error;
        EXPECT_EQ(read_file(work, "r.csv"),
                  "contestant,test 1,test 2,total,notes\r\nc0,40,60,100,\r\nc1,40,60,100,\r\nc2,40,60,100,\r\n"
                  "c3,40,60,100,\r\n");
    }
}

// Ctrl-C while jury check reads a reference of 2 GB (holes, read as zeros).
TEST(Interruption, EndsJuryCheckWithinASecondWhileItReadsAHugeReference) {
    const std::string work = make_scratch_folder();
    const std::string temporary = folder_of(work, "tmp");
    write_file(work, "SQROOT.ORI", "1\r\n10\r\n1.414\r\n");
    fs::resize_file(work + "/SQROOT.ORI", std::uintmax_t{2} << 30);
    std::chrono::steady_clock::time_point signalled;
    JuryRun run = run_program(jury, {"check", work}, work, {"TMPDIR=" + temporary}, [&](pid_t jury_process) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        signalled = std::chrono::steady_clock::now();
        kill(jury_process, SIGINT);
    });
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(run.signal_number, SIGINT) << run.standard_error;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(run.standard_error.find("перервано"), std::string::npos) << run.standard_error;
    EXPECT_EQ(entries_in(temporary), 0);
}

// jury started with its standard output on the given descriptor and its
// standard error to a file, in folder; its process id.
pid_t start_jury(const std::vector<std::string>& arguments, const std::string& folder, int output,
                 const std::string& error_file, const std::string& temporary) {
    std::vector<std::string> words = {jury};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string tmpdir = "TMPDIR=" + temporary;
    std::vector<char*> envp = {tmpdir.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    EXPECT_EQ(posix_spawn(&child, jury.c_str(), &actions, &attributes, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// SIGTERM while jury's table waits on a pipe that nobody reads: jury ends
// within a second, by the signal, and writes no --csv file after it.
TEST(Interruption, EndsJuryJudgeWithinASecondWhileItsStandardOutputIsBlocked) {
    const std::string work = make_scratch_folder();
    const std::string temporary = folder_of(work, "tmp");
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference);
    // Enough rows (each "немає файлу SQROOT.SOL") to fill the pipe.
    std::vector<std::string> arguments = {"judge", "sqroot", reference, "--csv", "r.csv"};
    for (int k = 0; k < 2500; ++k) arguments.push_back(folder_of(work + "/room", std::to_string(k)));
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    pid_t child = start_jury(arguments, work, pipe_ends[1], work + "/errors", temporary);
    close(pipe_ends[1]);
    int waiting = 0;
    for (int queued = 0; waiting < 6000; ++waiting) {
        ASSERT_EQ(ioctl(pipe_ends[0], FIONREAD, &queued), 0);
        if (queued >= 65536) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LT(waiting, 6000) << "the pipe never filled";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto signalled = std::chrono::steady_clock::now();
    kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const auto took = std::chrono::steady_clock::now() - signalled;
    close(pipe_ends[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << read_file(work, "errors");
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(read_file(work, "errors").find("перервано"), std::string::npos);
    EXPECT_FALSE(file_exists(work, "r.csv"));
    for (const auto& entry : fs::directory_iterator(work)) {
        EXPECT_EQ(entry.path().filename().string().find(".r.csv"), std::string::npos) << "temporary file left";
    }
    EXPECT_EQ(entries_in(temporary), 0);
}

// A standard output whose reader has gone ends jury with exit code 2 and a
// line that says so, never by SIGPIPE.
TEST(ClosedStandardOutput, EndsWithTwoAndALine) {
    const std::string work = make_scratch_folder();
    const std::string temporary = folder_of(work, "tmp");
    const std::vector<std::string> room = sqroot_room(work, 3);
    for (const std::vector<std::string>& arguments :
         {room, std::vector<std::string>{"solve", "abc"}, std::vector<std::string>{"--help"},
          std::vector<std::string>{"solve", "sqroot", work + "/reference"}}) {
        SCOPED_TRACE(arguments[0]);
        int pipe_ends[2];
        ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
        close(pipe_ends[0]);
        pid_t child = start_jury(arguments, work, pipe_ends[1], work + "/errors", temporary);
        close(pipe_ends[1]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const std::string errors = read_file(work, "errors");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 2) << errors;
        EXPECT_NE(errors.find("не вдалося записати стандартний вивід"), std::string::npos) << errors;
        EXPECT_EQ(entries_in(temporary), 0);
    }
}

}  // namespace
