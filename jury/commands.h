// The jury tool's subcommands. Each returns the tool's exit code: 0 when all
// is well, 1 when it found a problem (check) or a total is missing (judge),
// 2 when it could not do its work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "run_limits.h"
#include "saved_form.h"
#include "tasks.h"

inline constexpr int exit_all_well = 0;
inline constexpr int exit_problems_found = 1;
inline constexpr int exit_cannot_work = 2;

struct CheckOptions {
    std::optional<std::filesystem::path> folder;  // none: the current folder, paths shown as bare names
    std::optional<Task> task;                     // only that task's reference files; none: every one
    bool summary_when_clean = true;               // false: a check that finds nothing says nothing
    std::string said_as = "jury check";           // what begins its lines on standard error
};
int run_check(const CheckOptions& options);

struct SolveOptions {
    Task task = Task::sqroot;
    std::optional<std::filesystem::path> folder;
};
int run_solve(const SolveOptions& options);

// The jury's reference written from the tests: SQROOT.ORI from SQROOT.DAT
// and DETAILS.ORI from DETAILS.DAT with --points, DETAILS.DAT from
// DETAILS.ORI with --from-reference.
struct PrepareOptions {
    Task task = Task::sqroot;
    std::filesystem::path folder;
    std::optional<std::string> points;  // as given: "5" or "5,5,10"
    bool from_reference = false;
    bool force = false;  // replace an existing file
};
int run_prepare(const PrepareOptions& options);

enum class LineEnds { as_is, crlf };

// The line ends judged when the jury asks for none: the answer a
// contestant's program wrote has its lone LF made CR LF, as the contestants'
// own systems (DOS, Windows) end a line, while a file handed in is judged as
// it was saved.
inline LineEnds default_line_ends(bool program_answers) {
    return program_answers ? LineEnds::crlf : LineEnds::as_is;
}

// How answers are mended before they are judged, as one level of settings
// gives it (the command line, contest.toml, a task's table in it); a part no
// level names is not set, so that whoever judges keeps its own default.
struct RepairSetting {
    std::optional<RepairChoice> repair;  // a --repair list; its crlf names the line ends as --line-ends crlf does
    std::optional<LineEnds> line_ends;
    std::optional<LineEnds> named_line_ends() const {
        if (repair && repair->crlf) return LineEnds::crlf;
        return line_ends;
    }
};

// The levels merged, the highest first: bom and utf16 from the first level
// with a --repair list (a list replaces a lower one whole), the line ends
// from the first that names them (line_ends, or crlf in its list).
inline RepairSetting merged_repair(std::initializer_list<const RepairSetting*> from_highest) {
    RepairSetting merged;
    for (const RepairSetting* level : from_highest) {
        if (!merged.repair && level->repair) merged.repair = RepairChoice{level->repair->bom, level->repair->utf16, false};
        if (!merged.line_ends) merged.line_ends = level->named_line_ends();
    }
    return merged;
}

// What is done to an answer: line ends that no level names as unnamed says.
inline RepairChoice repair_done(const RepairSetting& setting, LineEnds unnamed = LineEnds::as_is) {
    RepairChoice choice = setting.repair.value_or(RepairChoice{});
    choice.crlf = setting.named_line_ends().value_or(unnamed) == LineEnds::crlf;
    return choice;
}

// The largest --max-size: an answer taken is copied in blocks into its
// scratch folder (and once more when it is repaired); an answer of these
// tasks is a few kilobytes.
inline constexpr std::uintmax_t largest_max_size = std::uintmax_t{1} << 30;

struct JudgeOptions {
    Task task = Task::sqroot;
    std::filesystem::path reference_folder;
    std::vector<std::filesystem::path> contestant_folders;
    RepairChoice repair;                // --repair, and --line-ends crlf as its crlf
    bool skip_reference_check = false;  // judge without jury check's checks of the reference first
    double time_limit_seconds = 10;
    unsigned jobs = 0;  // 0: the number of cores
    std::uintmax_t max_size = 64u << 20;  // at most largest_max_size
    std::optional<std::filesystem::path> csv_file;
    std::optional<std::filesystem::path> json_file;
    std::optional<std::filesystem::path> xlsx_file;
};
int run_judge(const JudgeOptions& options);

struct ContestOptions {
    std::filesystem::path contest_folder;
    RepairSetting repair;  // --repair, --line-ends: above contest.toml's
    std::optional<std::filesystem::path> compare_file;  // --compare: standings written earlier (--json)
    double time_limit_seconds = 10;
    unsigned jobs = 0;  // 0: the number of cores; one pool for every run of every task
    std::uintmax_t max_size = 64u << 20;
    bool skip_reference_check = false;
    bool sandboxed = true;  // submissions = "programs": false only with --no-sandbox
    std::optional<std::filesystem::path> csv_file;
    std::optional<std::filesystem::path> json_file;
    std::optional<std::filesystem::path> html_file;
    std::optional<std::filesystem::path> xlsx_file;
};
int run_contest(const ContestOptions& options);

// jury run: each contestant's program compiled and run in the sandbox, its
// answer file then judged as jury judge judges one handed in.
struct RunOptions {
    JudgeOptions judging;                    // task, folders, --line-ends (crlf unless as-is), --max-size, --jobs, --csv, --json
    RunLimits limits;                        // --cpu-limit, --wall-limit, --memory-limit, --output-limit
    bool sandboxed = true;                   // false only with --no-sandbox
};
int run_programs(const RunOptions& options);

// jury accounts: the server's accounts of a contest folder. Passwords are
// made here and shown only now: on standard output, in --csv and in --slips.
struct AccountsOptions {
    enum class Action { add, import, reset, list } action = Action::list;
    std::filesystem::path contest_folder;
    std::vector<std::string> names;          // add, reset
    std::filesystem::path import_file;       // import: a CSV with a name column, full name optional
    bool jury = false;                       // add, import: jury accounts
    std::optional<std::filesystem::path> csv_file;
    std::optional<std::filesystem::path> slips_file;
    std::optional<std::string> address;      // on the slips; none: this machine's, port 8080
};
int run_accounts(const AccountsOptions& options);

// jury serve: the contest's server on the room's network.
struct ServeOptions {
    std::filesystem::path contest_folder;
    std::string listen = "0.0.0.0:8080";
    std::uintmax_t max_size = 64u << 20;     // an answer file; a program is at most 64 KiB
    std::optional<std::filesystem::path> tls_cert;
    std::optional<std::filesystem::path> tls_key;
    long session_seconds = 12 * 3600;        // a login lasts this long
};
int run_serve(const ServeOptions& options);
