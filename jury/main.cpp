// jury: the jury's tool around the four judging programs. `check` proves a
// task folder's reference files right before the contest, `solve` writes a
// correct answer file from a reference, and `judge` judges a room of
// contestants' folders with the real checkers into a results table.
#include <CLI/CLI.hpp>
#include <iostream>
#include <map>
#include <string>

#include "commands.h"

namespace {

const std::map<std::string, Task> task_names = {
    {"sqroot", Task::sqroot}, {"details", Task::details}, {"abc", Task::abc}};

void speak_ukrainian(CLI::App& app) {
    auto formatter = app.get_formatter();
    formatter->label("Usage", "Використання");
    formatter->label("OPTIONS", "ПАРАМЕТРИ");
    formatter->label("SUBCOMMAND", "КОМАНДА");
    formatter->label("SUBCOMMANDS", "КОМАНДИ");
    formatter->label("Options", "Параметри");
    formatter->label("Positionals", "Аргументи");
    formatter->label("Subcommands", "Команди");
    formatter->label("REQUIRED", "обов'язковий");
    formatter->column_width(34);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "jury — інструмент журі для задач SQROOT, DETAILS і ABC.\n"
        "Перевіряє еталонні файли перед туром, пише правильні відповіді\n"
        "і перевіряє цілу аудиторію учасників справжніми програмами перевірки.\n"
        "Коди завершення: 0 — усе гаразд, 1 — знайдено проблеми або бракує суми,\n"
        "2 — робота неможлива (немає теки чи файлу, хибний параметр, немає програми перевірки).",
        "jury"};
    speak_ukrainian(app);
    app.set_help_flag("-h,--help", "показати цю довідку й завершити");
    app.set_version_flag("--version", std::string("jury ") + JURY_VERSION, "показати версію й завершити");
    app.require_subcommand(1);

    CheckOptions check_options;
    std::string check_folder;
    CLI::App* check = app.add_subcommand("check", "перевірити еталонні файли SQROOT.DAT, SQROOT.ORI, DETAILS.ORI теки");
    check->add_option("FOLDER", check_folder, "тека з еталонними файлами (типово поточна)");

    SolveOptions solve_options;
    std::string solve_folder;
    CLI::App* solve = app.add_subcommand("solve", "вивести правильний файл відповіді задачі на стандартний вивід");
    solve->add_option("TASK", solve_options.task, "задача: sqroot, details або abc")
        ->required()
        ->transform(CLI::CheckedTransformer(task_names));
    solve->add_option("FOLDER", solve_folder, "тека з еталонними файлами (типово поточна)");

    JudgeOptions judge_options;
    std::vector<std::string> contestant_folders;
    std::string reference_folder;
    CLI::App* judge = app.add_subcommand("judge", "перевірити відповіді учасників і вивести таблицю результатів");
    judge->add_option("TASK", judge_options.task, "задача: sqroot, details або abc")
        ->required()
        ->transform(CLI::CheckedTransformer(task_names));
    judge->add_option("REFERENCE_FOLDER", reference_folder, "тека з еталонним файлом задачі")->required();
    judge->add_option("CONTESTANT_FOLDER", contestant_folders, "теки учасників")->required();
    judge->add_option("--line-ends", judge_options.line_ends, "as-is (типово): як надіслано; crlf: самотній LF копії стає CR LF")
        ->transform(CLI::CheckedTransformer(std::map<std::string, LineEnds>{{"as-is", LineEnds::as_is}, {"crlf", LineEnds::crlf}}));
    judge->add_option("--time-limit", judge_options.time_limit_seconds, "секунд на один запуск програми перевірки (типово 10)")
        ->check(CLI::PositiveNumber);
    judge->add_option("--jobs", judge_options.jobs, "скільки перевірок водночас (типово кількість ядер)")
        ->check(CLI::PositiveNumber);
    judge->add_option("--max-size", judge_options.max_size, "найбільший розмір файлу відповіді в байтах (типово 64 MiB)");
    std::string csv_file, json_file;
    judge->add_option("--csv", csv_file, "записати таблицю у файл CSV");
    judge->add_option("--json", json_file, "записати результати у файл JSON");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return exit_cannot_work;
    }

    if (*check) {
        if (!check_folder.empty()) check_options.folder = check_folder;
        return run_check(check_options);
    }
    if (*solve) {
        if (!solve_folder.empty()) solve_options.folder = solve_folder;
        return run_solve(solve_options);
    }
    judge_options.reference_folder = reference_folder;
    judge_options.contestant_folders.assign(contestant_folders.begin(), contestant_folders.end());
    if (!csv_file.empty()) judge_options.csv_file = csv_file;
    if (!json_file.empty()) judge_options.json_file = json_file;
    return run_judge(judge_options);
}
