// jury judge: every contestant's answer file is judged by the task's real
// checker, in a private scratch folder holding a copy of the reference file
// and of the answer, unattended (no terminal, no standard input) and with a
// time limit; its console text is read back into the results, which go to
// the table on standard output and, when asked, to CSV, JSON and XLSX files.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "check.h"
#include "commands.h"
#include "interruption.h"
#include "judge_results.h"
#include "judging.h"
#include "output_file.h"
#include "room_folders.h"
#include "room_judging.h"
#include "room_text.h"
#include "standings_xlsx.h"
#include "tasks.h"

namespace fs = std::filesystem;

namespace {

void say_error(const std::string& text) { std::cerr << "jury: " << text << '\n'; }

}  // namespace

int run_judge(const JudgeOptions& options) {
    const auto judge_one = [](const Judging& judging, const fs::path& folder, const std::string& name) {
        return judge_contestant(judging, folder, name);
    };
    return judge_room(options, RoomJudging{{}, judge_one, false, true});
}

namespace {

// The room's reference as jury check proves it, unless the check is skipped
// or the task (ABC) has nothing to check: exit_all_well when nothing stands
// in the way of judging.
int check_room_reference(const JudgeOptions& options, const Judging& judging, InterruptionWatch& watch) {
    if (options.skip_reference_check || options.task == Task::abc) {
        if (!judging.reference_note.empty()) say_error(judging.reference_note);
        return exit_all_well;
    }
    // A reference that is wrong gives every right answer a wrong score:
    // nobody is judged with it. The findings are jury check's own lines,
    // a reference taken in another case among them.
    const int checked = check_reference_folder(CheckOptions{options.reference_folder, options.task, false}, watch);
    watch.finish_if_interrupted();
    if (checked != exit_all_well) {
        say_error(checked == exit_problems_found
                      ? "еталон задачі має проблеми (вище); нікого не перевірено, таблиці немає "
                        "(перевірити попри них: --skip-reference-check)"
                      : "еталон не вдалося перевірити; нікого не перевірено, таблиці немає");
    }
    return checked;
}

// Every file's bytes, made before the table, so that a workbook that cannot
// be made leaves no table and no file; false, said, when one cannot be made.
bool make_room_outputs(std::vector<MadeOutput>& made, const std::vector<RequestedOutput>& outputs, Task task,
                       const RoomResults& results) {
    for (const auto& [option, file] : outputs) {
        if (!file) continue;
        MadeOutput& output = made.emplace_back(MadeOutput{option, *file, {}});
        if (option == "--xlsx") {
            const auto write = [&](const fs::path& workbook, std::string& why) {
                return write_room_xlsx(workbook, task, results, why);
            };
            if (std::optional<std::string> failure = workbook_bytes(write, *file, output.bytes)) {
                say_error(*failure + "; таблиці немає");
                return false;
            }
            continue;
        }
        std::ostringstream text;
        if (option == "--csv") write_csv(text, results);
        else write_json(text, results);
        output.bytes = std::move(text).str();
    }
    return true;
}

}  // namespace

int judge_room(const JudgeOptions& options, const RoomJudging& how) {
    Judging judging;
    judging.options = &options;
    if (std::optional<std::string> failure = prepare_judging(judging, options.task, options.reference_folder)) {
        say_error(*failure);
        return exit_cannot_work;
    }

    // Output files are never put inside a folder that jury was given, where
    // they could take the place of a contestant's or the jury's own file.
    std::vector<fs::path> read_folders = options.contestant_folders;
    // ABC's reference folder holds nothing that jury reads.
    if (options.task != Task::abc) read_folders.push_back(options.reference_folder);
    const std::vector<RequestedOutput> outputs = {
        {"--csv", options.csv_file}, {"--json", options.json_file}, {"--xlsx", options.xlsx_file}};
    if (std::optional<std::string> failure = requested_outputs_failure(outputs, read_folders, "теці")) {
        say_error(*failure);
        return exit_cannot_work;
    }

    // Made before any thread starts: the reference check runs programs too.
    InterruptionWatch watch;
    if (const int checked = check_room_reference(options, judging, watch); checked != exit_all_well) return checked;

    if (how.before) {
        if (std::optional<std::string> failure = how.before(judging)) {
            say_error(*failure);
            return exit_cannot_work;
        }
    }

    const RoomFolders room = room_folders(options.contestant_folders);
    for (const std::string& repeat : room.repeats) say_error(repeat);
    RoomResults results;
    results.test_columns = judging.test_columns;
    results.rows.resize(room.folders.size());
    results.programs_run = how.programs_run;
    results.sandboxed = how.sandboxed;
    results.usage_per_process = how.programs_run && how.usage_per_process;
    {
        ToolFailure failure;
        judging.watch = &watch;
        judging.failure = &failure;
        run_in_pool(options.jobs, results.rows.size(), [&] { return judging.stopped(); },
                    [&](size_t row) { results.rows[row] = how.judge_one(judging, room.folders[row], room.names[row]); });
        watch.finish_if_interrupted();
        if (failure.happened()) {
            say_error(failure.message() + "; перевірку зупинено, таблиці немає");
            return exit_cannot_work;
        }

        std::vector<MadeOutput> made;
        if (!make_room_outputs(made, outputs, options.task, results)) return exit_cannot_work;
        watch.finish_if_interrupted();

        write_table(std::cout, results);
        std::cout.flush();
        const bool written = write_made_outputs(made, [&] { return watch.interrupted(); }, say_error);
        watch.finish_if_interrupted();
        if (!written) return exit_cannot_work;
    }
    bool every_total = std::all_of(results.rows.begin(), results.rows.end(),
                                   [](const ContestantResult& row) { return row.total.has_value(); });
    return every_total ? exit_all_well : exit_problems_found;
}
