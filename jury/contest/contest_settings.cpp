// Reading contest.toml with toml++.
#include "contest_settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <toml++/toml.h>

#include "judging.h"
#include "reference_reading.h"
#include "tasks.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

// Every node handed here must come from toml::parse, which records where it stood. The result ends
// in a colon and a space, so callers append their message directly, as in "contest.toml:4: title
// ...".
std::string at_line(const fs::path& file, const toml::source_region& where) {
    return visible_text(file.string()) + ":" + std::to_string(where.begin.line) + ": ";
}

// The remainders hold the fields to four, two and two digits, so the text is ten characters, such
// as 2026-03-15, and its terminating zero fits in the buffer too.
std::string date_text(const toml::date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year) % 10000,
                  static_cast<int>(date.month) % 100, static_cast<int>(date.day) % 100);
    return text;
}

// With not_this the caller goes on to try the key against its own names, and failure is untouched.
// With bad, failure already holds the message and the caller has to stop.
enum class KeyRead { not_this, read, bad };

// The keys a task's table and the whole file share: submissions, repair and
// line_ends. A table that asks for repair crlf and line_ends "as-is" at once
// contradicts itself, as --repair crlf with --line-ends as-is does.
KeyRead read_shared_key(const fs::path& file, const std::string& name, const toml::node& value,
                        std::optional<Submissions>& submissions, RepairSetting& repair, std::string& failure) {
    const std::string where = at_line(file, value.source());
    if (name == "submissions") {
        // A value that is not a string reads as none, so submissions = 1 is refused with the same
        // message as an unknown word.
        const std::optional<std::string> text = value.value<std::string>();
        if (!text || (*text != "answers" && *text != "programs" && *text != "either")) {
            failure = where + "submissions має бути \"answers\", \"programs\" або \"either\"";
            return KeyRead::bad;
        }
        submissions = *text == "answers" ? Submissions::answers
                      : *text == "programs" ? Submissions::programs
                                            : Submissions::either;
    } else if (name == "repair") {
        const toml::array* list = value.as_array();
        RepairChoice choice;
        // Anything but an array starts as unknown, which also keeps the loop from touching a null
        // list. An empty array passes and still sets repair.repair, which differs from leaving the
        // key out.
        bool known = list != nullptr;
        for (size_t k = 0; known && k < list->size(); ++k) {
            const std::optional<std::string> word = (*list)[k].value<std::string>();
            // A non-string element gives an empty optional, equal to none of the words, so it ends
            // in the last branch. One unknown element stops the loop and refuses the whole list; a
            // repeated word changes nothing.
            if (word == "bom") choice.bom = true;
            else if (word == "utf16") choice.utf16 = true;
            else if (word == "crlf") choice.crlf = true;
            else known = false;
        }
        if (!known) {
            failure = where + "repair має бути списком з \"bom\", \"utf16\", \"crlf\": repair = [\"bom\", \"crlf\"]";
            return KeyRead::bad;
        }
        repair.repair = choice;
    } else if (name == "line_ends") {
        const std::optional<std::string> text = value.value<std::string>();
        // An empty optional differs from both words, so a non-string is refused here and *text
        // below has a value.
        if (text != "as-is" && text != "crlf") {
            failure = where + "line_ends має бути \"as-is\" або \"crlf\"";
            return KeyRead::bad;
        }
        repair.line_ends = *text == "crlf" ? LineEnds::crlf : LineEnds::as_is;
    } else {
        return KeyRead::not_this;
    }
    // Tested after each shared key, so whichever of the two is read second finds the other already
    // stored, in any order. Only one RepairSetting is looked at: a task's table that differs from
    // the contest's own keys is not a contradiction here.
    if (repair.repair && repair.repair->crlf && repair.line_ends == LineEnds::as_is) {
        failure = where + "repair з \"crlf\" і line_ends = \"as-is\" суперечать одне одному";
        return KeyRead::bad;
    }
    return KeyRead::read;
}

// A task's table: submissions, repair, line_ends as the whole file's; then
// cpu_limit and wall_limit, positive seconds; memory_limit (1 to 65536) and
// output_limit (1 to 1024), whole MiB, as jury run's options take them.
bool read_task_table(const fs::path& file, const std::string& task, const toml::node& node, TaskSettings& settings,
                     std::string& failure) {
    // Null when the name is given a plain value, as in sqroot = 5 instead of a [sqroot] table.
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        failure = at_line(file, node.source()) + task + " має бути таблицею [" + task + "]";
        return false;
    }
    // Limits are written straight into the caller's settings as each key is read. After a failure
    // they may be half filled, which does no harm only because read_contest_settings then returns
    // none and drops them.
    RunLimits& limits = settings.limits;
    for (const auto& [key, value] : *table) {
        const std::string name(key.str());
        const std::string where = at_line(file, key.source());
        // The shared keys are tried first and land in the task's own settings, apart from the
        // contest-wide ones, so that merged_repair can later weigh the two levels.
        const KeyRead shared = read_shared_key(file, name, value, settings.submissions, settings.repair, failure);
        if (shared == KeyRead::bad) return false;
        if (shared == KeyRead::read) continue;
        if (name == "cpu_limit" || name == "wall_limit") {
            const std::optional<double> seconds = value.value<double>();
            // value<double>() takes whole numbers too, so cpu_limit = 2 reads as 2.0. TOML also
            // has nan and inf: the negated comparison refuses nan, for which a plain *seconds <= 0
            // would be false, and the upper bound, about 370 days, refuses inf.
            if (!seconds || !(*seconds > 0) || *seconds > 3.2e7) {
                failure = where + name + " має бути додатним числом секунд";
                return false;
            }
            (name == "cpu_limit" ? limits.cpu_seconds : limits.wall_seconds) = *seconds;
        } else if (name == "memory_limit" || name == "output_limit") {
            const std::uint64_t largest = name == "memory_limit" ? largest_memory_mib : largest_output_mib;
            // The is_integer() test comes first because value() alone would also convert a float
            // without a fraction, such as 512.0.
            const std::optional<std::int64_t> mib = value.is_integer() ? value.value<std::int64_t>() : std::nullopt;
            // The lower bound is tested before the cast: a negative number turned unsigned would
            // become a huge one.
            if (!mib || *mib < 1 || static_cast<std::uint64_t>(*mib) > largest) {
                failure = where + name + " має бути цілим числом МіБ від 1 до " + std::to_string(largest);
                return false;
            }
            (name == "memory_limit" ? limits.memory_mib : limits.output_mib) = static_cast<std::uint64_t>(*mib);
        } else {
            // An unknown key is an error rather than skipped, so a misspelled limit cannot leave a
            // task judged under another limit unnoticed. A key added above belongs in this list as
            // well.
            failure = where + "невідомий ключ «" + visible_text(name, 60) + "» у [" + task +
                      "]: відомі submissions, repair, line_ends, cpu_limit, wall_limit, memory_limit, output_limit";
            return false;
        }
    }
    return true;
}


// A TOML date-time with its offset as seconds since the epoch: a moment a
// server on any time zone reads the same.
std::optional<std::int64_t> moment_of(const toml::node& value) {
    // A plain date, a string or a number gives null. A date-time without an offset is refused on
    // the next line, since it names different moments in different time zones.
    const toml::date_time* moment = value.as_date_time() ? &value.as_date_time()->get() : nullptr;
    if (moment == nullptr || !moment->offset) return std::nullopt;
    // Days from the civil date (proleptic Gregorian), as std::chrono counts them.
    const std::chrono::sys_days day = std::chrono::year_month_day(
        std::chrono::year(moment->date.year), std::chrono::month(moment->date.month), std::chrono::day(moment->date.day));
    // The offset is subtracted because local time east of UTC runs ahead of it. For
    // 2026-03-15T09:00:00+02:00 the day is number 20527, so 20527 * 86400 + 32400 - 120 * 60 =
    // 1773558000, which is 07:00 UTC. Fractions of a second are dropped.
    return std::int64_t{day.time_since_epoch().count()} * 86400 + moment->time.hour * 3600 + moment->time.minute * 60 +
           moment->time.second - std::int64_t{moment->offset->minutes} * 60;
}

// The file's table; none, with failure said, when it cannot be read or is
// not TOML.
std::optional<toml::table> toml_of(const fs::path& file, std::string& failure) {
    std::optional<std::string> bytes = reference_bytes(file, failure);
    if (!bytes) return std::nullopt;
    try {
        // Relies on toml++ being built with exceptions, where parse returns a table or throws at a
        // syntax error; a half-read table never reaches the callers.
        return toml::parse(*bytes, file.string());
    } catch (const toml::parse_error& error) {
        // The library's own words are English: they come after ours, named as its.
        failure = at_line(file, error.source()) + "синтаксична помилка TOML у стовпці " +
                  std::to_string(error.source().begin.column) + " (бібліотека toml++ пояснює англійською: «" +
                  visible_text(error.description()) + "»)";
        return std::nullopt;
    }
}

}  // namespace

// One pass over the keys checks and stores each by itself. Rules that join several keys (duration,
// start, end) wait until the loop is over, because a key may be met before the one it depends on.
// Returns none with failure set at the first problem.
std::optional<ContestSettings> read_contest_settings(const fs::path& file, std::string& failure) {
    ContestSettings settings;
    // No contest.toml is not a failure: the contest goes on with the settings as
    // default-constructed.
    if (!something_at(file)) return settings;
    std::optional<toml::table> read = toml_of(file, failure);
    if (!read) return std::nullopt;
    const toml::table& table = *read;
    // Kept as an optional during the loop, as read_shared_key expects; the default is filled in
    // once all keys are seen.
    std::optional<Submissions> submissions;
    std::optional<std::int64_t> duration_minutes;
    // The line of the duration key, kept because its conflicts with start and end are only found
    // after the loop, when the key is no longer at hand.
    std::string duration_where;
    for (const auto& [key, value] : table) {
        const std::string name(key.str());
        const std::string where = at_line(file, key.source());
        const KeyRead shared = read_shared_key(file, name, value, submissions, settings.repair, failure);
        if (shared == KeyRead::bad) return std::nullopt;
        if (shared == KeyRead::read) continue;
        if (name == "title") {
            if (!value.is_string()) {
                failure = where + "title має бути рядком у лапках";
                return std::nullopt;
            }
            settings.title = value.as_string()->get();
        } else if (name == "date") {
            // A string is kept as written, so any wording will do; a bare TOML date becomes
            // year-month-day text. A date-time is neither and is refused.
            if (value.is_string()) settings.date = value.as_string()->get();
            else if (value.is_date()) settings.date = date_text(value.as_date()->get());
            else {
                failure = where + "date має бути датою (2026-03-15) або рядком у лапках";
                return std::nullopt;
            }
        } else if (name == "abc_points") {
            // The type test stands first so that as_integer() is not null in the comparisons after
            // it, and the range is checked on 64 bits before the value is narrowed to int.
            if (!value.is_integer() || value.as_integer()->get() < 0 || value.as_integer()->get() > largest_abc_points) {
                failure = where + "abc_points має бути цілим числом від 0 до " + std::to_string(largest_abc_points);
                return std::nullopt;
            }
            settings.abc_points = static_cast<int>(value.as_integer()->get());
        } else if (name == "start" || name == "end") {
            const std::optional<std::int64_t> moment = moment_of(value);
            if (!moment) {
                failure = where + name + " має бути датою й часом зі зсувом від UTC (2026-03-15T09:00:00+02:00)";
                return std::nullopt;
            }
            (name == "start" ? settings.start : settings.end) = *moment;
        } else if (name == "duration") {
            // The upper bound is a little over 69 days.
            if (!value.is_integer() || value.as_integer()->get() < 1 || value.as_integer()->get() > 100000) {
                failure = where + "duration має бути цілим числом хвилин від 1 до 100000";
                return std::nullopt;
            }
            duration_minutes = value.as_integer()->get();
            duration_where = where;
        } else if (name == "id") {
            const std::optional<std::string> text = value.value<std::string>();
            // size() counts bytes, which are also characters here, since the allowed set is plain
            // ASCII. An empty id is refused rather than taken as no id.
            if (!text || text->empty() || text->size() > 64 ||
                text->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
                    std::string::npos) {
                failure = where + "id має бути рядком до 64 латинських літер, цифр, «-», «_» або «.»";
                return std::nullopt;
            }
            settings.id = *text;
        } else if (std::optional<Task> task = task_named(name)) {
            // The enum's value is the index into settings.tasks; the preparation of judgings and
            // of program runs finds a task's settings by the same cast.
            if (!read_task_table(file, name, value, settings.tasks[static_cast<size_t>(*task)], failure)) {
                return std::nullopt;
            }
        } else {
            failure = where + "невідомий ключ «" + visible_text(name, 60) +
                      "»: відомі title, date, abc_points, submissions, repair, line_ends, start, duration, end, id, [sqroot], "
                      "[details], [abc]";
            return std::nullopt;
        }
    }
    // Without the key, contestants are expected to hand in answer files. This is the contest-wide
    // value; a task's own stays in its TaskSettings.
    settings.submissions = submissions.value_or(Submissions::answers);
    if (duration_minutes) {
        // When end is given too, that conflict is reported even if start is also missing.
        if (settings.end || !settings.start) {
            failure = duration_where + (settings.end ? "потрібне щось одне: duration або end"
                                                     : "duration потребує start");
            return std::nullopt;
        }
        // Minutes to seconds: a start of 1773558000 with duration = 180 ends at 1773568800.
        settings.end = *settings.start + *duration_minutes * 60;
    }
    // Covers an end that was written out; one computed from duration is later than start by at
    // least a minute. A start alone is accepted. Two keys are involved, so the message names the
    // file without a line.
    if (settings.end && (!settings.start || *settings.end <= *settings.start)) {
        failure = visible_text(file.string()) + ": " +
                  (settings.start ? "end має бути пізніше за start" : "end потребує start");
        return std::nullopt;
    }
    return settings;
}

// Checks only the form of each entry; whether its contestant, task and test exist is for
// appeals_failure, once the tasks are known. The file's order is kept, and it matters, because
// apply_appeals works through the list one by one. No file gives an empty list, not a failure.
std::optional<std::vector<Appeal>> read_appeals(const fs::path& file, std::string& failure) {
    std::vector<Appeal> appeals;
    if (!something_at(file)) return appeals;
    std::optional<toml::table> read = toml_of(file, failure);
    if (!read) return std::nullopt;
    for (const auto& [key, value] : *read) {
        const toml::array* entries = value.as_array();
        // A single-bracket [appeal] is a table, not an array of tables, and is refused here as
        // well.
        if (key.str() != "appeal" || entries == nullptr || !entries->is_array_of_tables()) {
            failure = at_line(file, key.source()) + "невідомий ключ «" + visible_text(key.str(), 60) +
                      "»: кожна апеляція — таблиця [[appeal]]";
            return std::nullopt;
        }
        for (const toml::node& entry : *entries) {
            Appeal appeal;
            appeal.line = static_cast<int>(entry.source().begin.line);
            // Sets failure and yields nullopt, which converts to this function's return type, so
            // "return wrong(...)" reports and leaves in one step.
            const auto wrong = [&](const toml::source_region& at, const std::string& why) {
                failure = at_line(file, at) + why;
                return std::nullopt;
            };
            bool has_contestant = false, has_task = false, has_points = false;
            // as_table() is not null here: is_array_of_tables() above has vouched for every entry.
            for (const auto& [name, field] : *entry.as_table()) {
                if (name == "contestant" || name == "reason") {
                    if (!field.is_string()) return wrong(field.source(), std::string(name.str()) + " має бути рядком у лапках");
                    (name == "contestant" ? appeal.contestant : appeal.reason) = field.as_string()->get();
                    has_contestant = has_contestant || name == "contestant";
                } else if (name == "task") {
                    const std::optional<std::string> text = field.value<std::string>();
                    const std::optional<Task> task = text ? task_named(*text) : std::nullopt;
                    if (!task) return wrong(field.source(), "task має бути \"sqroot\", \"details\" або \"abc\"");
                    appeal.task = *task;
                    has_task = true;
                } else if (name == "test" || name == "points") {
                    // Tests are numbered from 1, while an appeal may lower the points to 0.
                    const std::int64_t lowest = name == "test" ? 1 : 0;
                    // -1 stands for a value that is not an integer. It lies below both lower
                    // bounds, so the one range test also refuses points = "5". The upper bound
                    // keeps the casts to int within range.
                    const std::int64_t number = field.is_integer() ? field.as_integer()->get() : -1;
                    if (number < lowest || number > 1000000000) {
                        return wrong(field.source(), std::string(name.str()) + " має бути цілим числом від " +
                                                std::to_string(lowest));
                    }
                    // When the key is absent appeal.test stays empty, which makes the appeal one
                    // about the task's whole total.
                    if (name == "test") appeal.test = static_cast<int>(number);
                    else appeal.points = static_cast<int>(number);
                    has_points = has_points || name == "points";
                } else {
                    return wrong(name.source(), "невідомий ключ «" + visible_text(name.str(), 60) +
                                           "» в [[appeal]]: відомі contestant, task, test, points, reason");
                }
            }
            // An empty reason counts as a missing one, so it needs no flag of its own. The test
            // key is the only one that may be left out.
            if (!has_contestant || !has_task || !has_points || appeal.reason.empty()) {
                failure = visible_text(file.string()) + ":" + std::to_string(appeal.line) +
                          ": апеляції бракує contestant, task, points або reason (причини)";
                return std::nullopt;
            }
            appeals.push_back(std::move(appeal));
        }
    }
    return appeals;
}

// Returns the message for the first entry that does not fit the contest, none when all do. It has
// to pass before apply_appeals, which silently skips a contestant or task it cannot find and would
// lengthen a row for a test the task does not have.
std::optional<std::string> appeals_failure(const std::vector<Appeal>& appeals, const fs::path& file,
                                           const std::vector<std::string>& contestants,
                                           const std::vector<ContestTask>& tasks) {
    for (const Appeal& appeal : appeals) {
        const std::string where = visible_text(file.string()) + ":" + std::to_string(appeal.line) + ": ";
        // The name must equal the folder's name byte for byte, letter case included.
        if (std::find(contestants.begin(), contestants.end(), appeal.contestant) == contestants.end()) {
            return where + "немає учасника «" + visible_text(appeal.contestant, 60) + "» у теці room/";
        }
        const auto task = std::find_if(tasks.begin(), tasks.end(),
                                       [&](const ContestTask& given) { return given.task == appeal.task; });
        const std::string name(task_files(appeal.task).name);
        if (task == tasks.end()) return where + "задачі " + name + " немає в змаганні";
        // contest_task leaves test_points empty for abc, so an appeal there that names a test is
        // refused and only the whole total can be appealed.
        if (appeal.test && static_cast<size_t>(*appeal.test) > task->test_points.size()) {
            return where + "у задачі " + name + " немає тесту " + std::to_string(*appeal.test) + " (тестів " +
                   std::to_string(task->test_points.size()) + ")";
        }
        // Test numbers start at 1 and the vector at 0. With test_points {5, 10, 20}, test = 2 is
        // worth 10, and an appeal without a test may go up to the maximum, 35. Exactly the worth
        // is allowed.
        const int worth = appeal.test ? task->test_points[static_cast<size_t>(*appeal.test - 1)] : task->maximum;
        if (appeal.points > worth) {
            return where + std::to_string(appeal.points) + " балів більше, ніж " +
                   (appeal.test ? "вартий тест " + std::to_string(*appeal.test) : "найбільша сума задачі") + " " +
                   name + " (" + std::to_string(worth) + ")";
        }
    }
    return std::nullopt;
}

// Runs after abc totals are turned into points and before ranking. Appeals are already in points:
// with abc_points = 30, an appeal of 30 applied before that step would be multiplied to 900.
// Ranking must follow, as totals change here.
void apply_appeals(const std::vector<Appeal>& appeals, ContestResults& results) {
    for (const Appeal& appeal : appeals) {
        for (Standing& standing : results.standings) {
            if (standing.contestant != appeal.contestant) continue;
            // The index k serves both lists: a standing's rows are in the order of results.tasks,
            // one for each task.
            for (size_t k = 0; k < results.tasks.size(); ++k) {
                if (results.tasks[k].task != appeal.task) continue;
                ContestantResult& row = standing.tasks[k];
                // The total is captured before anything below changes it. For a whole-task appeal
                // it is the value being replaced; for a test, applied.before is overwritten with
                // that test's points.
                AppliedAppeal applied{k, appeal.test, row.total, appeal.points, row.total, std::nullopt, appeal.reason};
                if (appeal.test) {
                    // A row may hold fewer tests than the task has; the added entries are empty,
                    // not zero. This comes before the reference below is taken, since resizing may
                    // move the elements.
                    if (row.tests.size() < static_cast<size_t>(*appeal.test)) row.tests.resize(static_cast<size_t>(*appeal.test));
                    std::optional<int>& points = row.tests[static_cast<size_t>(*appeal.test - 1)];
                    // Has to be copied before the next line overwrites it, as the change of the
                    // total is computed from it.
                    applied.before = points;
                    points = appeal.points;
                    // A total the checker gave moves by the change; one it
                    // never gave is the tests' points as they now stand.
                    if (row.total) {
                        // With a total of 40 and a test going from 5 to 10, the total becomes 45.
                        // A test that had no points counts as 0. A second appeal on the same test
                        // starts from the first one's result.
                        row.total = *row.total - applied.before.value_or(0) + appeal.points;
                    } else {
                        int sum = 0;
                        for (const std::optional<int>& test : row.tests) sum += test.value_or(0);
                        row.total = sum;
                    }
                } else {
                    // The tests' points stay as they were, so they need not add up to the new
                    // total. Order counts: a total set to 50 and then a test raised from 5 to 10
                    // gives 55, the other way round 50.
                    row.total = appeal.points;
                }
                applied.total_after = row.total;
                standing.appeals.push_back(std::move(applied));
                results.appeals_applied = true;
            }
        }
    }
}
