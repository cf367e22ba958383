// bubblewrap's command line, and the one trial run that tells before any
// contestant's program whether the sandbox works on this machine.
#include "sandbox.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "judging_programs.h"
#include "scratch_folder.h"
#include "system_reason.h"
#include "visible_text.h"
#include "unattended_run.h"

namespace fs = std::filesystem;

namespace {

// The user nobody: unprivileged, and what the sandbox user is mapped to when
// jury runs as root.
constexpr uid_t unprivileged_user = 65534;

// Where the sandbox holds limited_run.
constexpr const char* limited_run_inside = "/limited_run";
// With -i it starts its command with an empty environment; the variables to set must come before
// the command's name.
constexpr const char* environment_program = "/usr/bin/env";
constexpr const char* search_path = "/usr/bin:/bin";

std::optional<std::string> found_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::optional<fs::path> found = find_on_path(name, path != nullptr ? path : "/usr/bin:/bin");
    return found ? std::optional<std::string>(found->string()) : std::nullopt;
}

// The values go by position, without flags, so their order here is part of limited_run's
// interface. A CPU limit of 2.5 is passed as 3 and a limit of 0 as 1. The cap of 3.2e7 is applied
// before the cast, because converting a double too large for long long is undefined. An empty
// taken name is written "-", since an empty argument would be hard to tell apart in the printed
// line.
std::vector<std::string> limit_options(const std::string& limited_run, const ProcessLimits& limits,
                                       const std::string& taken) {
    // RLIMIT_CPU counts whole seconds: the soft limit (SIGXCPU) at the
    // second the limit falls in, the hard one a second later. The CPU time
    // measured afterwards decides the verdict.
    const long long cpu = std::max(1LL, static_cast<long long>(std::ceil(std::min(limits.cpu_seconds, 3.2e7))));
    return {limited_run,
            std::to_string(cpu),
            std::to_string(limits.address_space_bytes),
            std::to_string(limits.file_size_bytes),
            std::to_string(limits.processes),
            std::to_string(limits.open_files),
            std::to_string(limits.stack_bytes),
            taken.empty() ? "-" : taken,
            "--"};
}

// The top-level folders the loader and programs reach /usr through: on a
// merged-/usr system they are symbolic links into /usr, elsewhere folders
// of their own, bound read-only.
void add_loader_folders(std::vector<std::string>& line) {
    for (const char* name : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const fs::path host = fs::path("/") / name;
        std::error_code error;
        // symlink_status looks at the entry itself; a plain status would follow the link, and a
        // merged /bin would look like a folder and be bound.
        fs::file_status status = fs::symlink_status(host, error);
        if (error || !fs::exists(status)) continue;
        if (fs::is_symlink(status)) {
            fs::path target = fs::read_symlink(host, error);
            // The target is copied as it was read: where /bin is a link to usr/bin, this gives
            // --symlink usr/bin /bin, which leads into the bound /usr inside the box.
            if (!error) line.insert(line.end(), {"--symlink", target.string(), host.string()});
        } else if (fs::is_directory(status)) {
            line.insert(line.end(), {"--ro-bind", host.string(), host.string()});
        }
    }
}

// Beside jury (the build tree), or in the package's libexec folder.
std::optional<fs::path> find_limited_run() {
    std::error_code error;
    fs::path own_binary = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    // For /usr/bin/jury the candidates are /usr/bin/limited_run and then
    // /usr/libexec/jury/limited_run. The first that may be executed wins, so a helper beside the
    // binary hides the packaged one.
    for (const fs::path& candidate : {own_binary.parent_path() / "limited_run",
                                      own_binary.parent_path().parent_path() / "libexec" / "jury" / "limited_run"}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string first_line(std::string_view text) {
    size_t end = text.find('\n');
    // Without a line break end is npos, and substr then takes the whole text.
    std::string line(text.substr(0, end));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

// The answer has three grades: no "started" line leaves everything at its defaults, "started"
// without a well-formed second line gives started and no end, and a full report gives both. For
// example "started\nexited 0 1500000 2048 4096 - 0\n" reads as exit code 0, 1.5 seconds of CPU,
// 2048 KiB at the peak, 4096 bytes written and no file taken.
LimitedReport read_limited_report(std::string_view report) {
    LimitedReport read;
    constexpr std::string_view started = "started\n";
    if (!report.starts_with(started)) return read;
    read.started = true;
    report.remove_prefix(started.size());
    // Exactly one line must follow, with its line break. A report cut off in the middle lacks that
    // break and is not read as an end, even if its numbers so far would parse.
    if (report.empty() || report.back() != '\n' || report.find('\n') != report.size() - 1) return read;
    const std::string line(report.substr(0, report.size() - 1));
    char how[16] = {};
    int number = 0;
    long long microseconds = 0;
    long kib = 0;
    unsigned long long written = 0;
    char taken[64] = {};
    int taken_error = 0;
    // The widths 15 and 63 leave one byte for the terminating zero in the arrays of 16 and 64. All
    // seven fields must be converted, else the end stays unset.
    if (std::sscanf(line.c_str(), "%15s %d %lld %ld %llu %63s %d", how, &number, &microseconds, &kib, &written, taken,
                    &taken_error) != 7) {
        return read;
    }
    LimitedEnd end;
    const std::string_view kind = how;
    if (kind == "exited") {
        end.exited = true;
        end.exit_code = number;
    } else if (kind == "signalled") {
        end.signal_number = number;
    } else if (kind == "not-started") {
        end.start_error = number;
    } else {
        return read;
    }
    end.cpu_seconds = static_cast<double>(microseconds) / 1e6;
    end.peak_memory_kib = kib;
    end.written_bytes = written;
    // The view makes this a comparison of characters; comparing the array with the literal would
    // compare addresses.
    end.taken_name = std::string_view(taken) == "-" ? "" : taken;
    end.taken_error = taken_error;
    read.end = end;
    return read;
}

// The descriptors have one owner. The source's list is emptied, because its destructor would
// otherwise close numbers that the new object still hands to bubblewrap.
BoxCommand::BoxCommand(BoxCommand&& other) noexcept
    : line(std::move(other.line)), box_descriptors(std::move(other.box_descriptors)), error(other.error),
      failed_file(std::move(other.failed_file)) {
    other.box_descriptors.clear();
}

BoxCommand& BoxCommand::operator=(BoxCommand&& other) noexcept {
    if (this != &other) {
        // The descriptors held so far are closed before the list is replaced, or they would stay
        // open with no owner. The self-assignment test above keeps this from closing the very ones
        // to be kept.
        for (int descriptor : box_descriptors) close(descriptor);
        line = std::move(other.line);
        box_descriptors = std::move(other.box_descriptors);
        other.box_descriptors.clear();
        error = other.error;
        failed_file = std::move(other.failed_file);
    }
    return *this;
}

BoxCommand::~BoxCommand() {
    for (int descriptor : box_descriptors) close(descriptor);
}

std::vector<int> BoxCommand::descriptors(int report, int taken) const {
    std::vector<int> all = {report, taken};
    // Position decides the number a descriptor gets in the child, and sandboxed_command has
    // already written those numbers into the line. For a box with one file the list is report,
    // taken, file, limited_run: 3, 4, 5, 6. Reordering it would make bubblewrap copy the wrong
    // contents.
    all.insert(all.end(), box_descriptors.begin(), box_descriptors.end());
    return all;
}

// The paths in sandbox must have been filled in by prepare_sandbox. A failure is told through
// error and failed_file, not by an exception, and leaves line empty or incomplete, so a caller has
// to look at error before running it.
BoxCommand sandboxed_command(const Sandbox& sandbox, const fs::path& host_folder, const BoxContents& contents,
                             const ProcessLimits& limits, const std::vector<std::string>& command,
                             const std::vector<std::pair<std::string, std::string>>& read_only_as) {
    BoxCommand box;
    std::vector<std::string>& line = box.line;
    if (!sandbox.enabled) {
        for (const auto& [name, target] : contents.links) {
            // A name that already exists is accepted and left as it stands, so the same host
            // folder can be used for several runs.
            if (symlink(target.c_str(), (host_folder / name).c_str()) != 0 && errno != EEXIST) {
                box.error = errno;
                box.failed_file = (host_folder / name).string();
                return box;
            }
        }
        // Here the program works in the host folder, where the files already lie, so nothing is
        // opened and box_descriptors stays empty. read_only_as and folder_bytes have no effect on
        // this path.
        line = {environment_program, "-i", std::string("PATH=") + search_path, "HOME=" + host_folder.string(),
                "LANG=C.UTF-8"};
        std::vector<std::string> limited = limit_options(sandbox.limited_run, limits, contents.taken);
        line.insert(line.end(), limited.begin(), limited.end());
        line.insert(line.end(), command.begin(), command.end());
        return box;
    }
    // The box's descriptors are numbered from 5 on, after the report (3)
    // and the taken file (4).
    auto handed_in = [&](const fs::path& path, std::uint64_t& size) -> std::string {
        // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link, so a
        // link left in the host folder cannot bring another file into the box. O_CLOEXEC keeps the
        // descriptor from passing to programs by accident.
        const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status;
        if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            box.error = descriptor < 0 ? errno : EINVAL;
            box.failed_file = path.string();
            // The descriptor is not in box_descriptors yet, so the destructor would not close it.
            if (descriptor >= 0) close(descriptor);
            return "";
        }
        size = static_cast<std::uint64_t>(status.st_size);
        box.box_descriptors.push_back(descriptor);
        // The number is taken after the push: the first file gives 4 + 1 = 5, the next 6.
        return std::to_string(4 + box.box_descriptors.size());
    };
    // bubblewrap gets nothing of jury's environment, and the box its own.
    line = {environment_program, "-i"};
    if (sandbox.outer_user) {
        // setpriv drops the user, the group and the supplementary groups, then starts bwrap in its
        // place, so bwrap itself already runs unprivileged.
        const std::string id = std::to_string(*sandbox.outer_user);
        line.insert(line.end(), {sandbox.setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
    }
    const std::string inner = std::to_string(unprivileged_user);
    // --disable-userns needs the explicit --unshare-user. --clearenv stands before the --setenv
    // options because bubblewrap handles them in order and would otherwise wipe them.
    // --new-session takes the box off the controlling terminal, so that a program cannot push
    // input into it.
    line.insert(line.end(),
                {sandbox.bwrap, "--unshare-user", "--unshare-pid", "--as-pid-1", "--unshare-net", "--unshare-ipc",
                 "--unshare-uts", "--unshare-cgroup", "--disable-userns", "--uid", inner, "--gid", inner, "--hostname",
                 "box", "--die-with-parent", "--new-session", "--clearenv", "--setenv", "PATH", search_path,
                 "--setenv", "HOME", sandbox_folder, "--setenv", "LANG", "C.UTF-8", "--ro-bind", "/usr", "/usr"});
    add_loader_folders(line);
    // bubblewrap makes its mounts in the order given, so these pairs come after /usr and the
    // loader's folders and may lie beneath them.
    for (const auto& [from, to] : read_only_as) line.insert(line.end(), {"--ro-bind", from, to});
    line.insert(line.end(), {"--proc", "/proc", "--dev", "/dev"});
    // The folder is memory: what jury puts there (each file in whole pages,
    // as the file system counts it) and what the run may write besides.
    std::vector<std::string> filling;
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::uint64_t placed = 0;
    for (const auto& [name, mode] : contents.files) {
        std::uint64_t size = 0;
        const std::string descriptor = handed_in(host_folder / name, size);
        if (descriptor.empty()) return box;
        // Rounded up to whole pages: with pages of 4096 bytes a file of 5000 counts as 8192, one
        // of 4096 as 4096, and an empty one as 0.
        placed += (size + page - 1) / page * page;
        char perms[8];
        std::snprintf(perms, sizeof perms, "%04o", static_cast<unsigned>(mode & 07777));
        // --perms holds only for the next operation, so it is repeated for each file.
        filling.insert(filling.end(), {"--perms", perms, "--file", descriptor, std::string(sandbox_folder) + "/" + name});
    }
    for (const auto& [name, target] : contents.links) {
        filling.insert(filling.end(), {"--symlink", target, std::string(sandbox_folder) + "/" + name});
    }
    std::uint64_t helper_size = 0;
    // The helper's size is not added to placed, because it is copied to the sandbox's root and not
    // into /box.
    const std::string helper = handed_in(sandbox.limited_run, helper_size);
    if (helper.empty()) return box;
    // Files of 5000 and 100 bytes take 8192 + 4096 = 12288, so with the default 64 MiB the size is
    // 67108864 + 12288 = 67121152. --perms and --size both apply to the --tmpfs that follows them.
    line.insert(line.end(), {"--perms", "0755", "--size", std::to_string(placed + limits.folder_bytes), "--tmpfs",
                             sandbox_folder});
    line.insert(line.end(), filling.begin(), filling.end());
    // --remount-ro changes just the mount it names, so /box, a mount of its own, stays writable
    // after the root becomes read-only.
    line.insert(line.end(), {"--perms", "0755", "--file", helper, limited_run_inside,
                             // Whatever a program or compiler puts in /tmp
                             // counts against the same folder.
                             "--symlink", sandbox_folder, "/tmp", "--chdir", sandbox_folder,
                             // The sandbox's own root and /dev are memory
                             // that nothing may fill: read-only, once every
                             // mount point is made. /proc too, so that no
                             // process writes into another's memory through
                             // /proc/PID/mem.
                             "--remount-ro", "/dev", "--remount-ro", "/proc", "--remount-ro", "/", "--"});
    std::vector<std::string> limited = limit_options(limited_run_inside, limits, contents.taken);
    line.insert(line.end(), limited.begin(), limited.end());
    line.insert(line.end(), command.begin(), command.end());
    return box;
}

std::optional<std::string> prepare_sandbox(Sandbox& sandbox) {
    // Looked for first because the run without a sandbox needs it as well, for the limits.
    std::optional<fs::path> helper = find_limited_run();
    if (!helper) return "не знайдено програми limited_run, що має лежати поруч із jury: перевстановіть пакет";
    sandbox.limited_run = helper->string();
    if (!sandbox.enabled) return std::nullopt;
    std::optional<std::string> bwrap = found_on_path("bwrap");
    if (!bwrap) {
        return "не знайдено bubblewrap (bwrap), без якого програми учасників не запускаються: встановіть пакет "
               "bubblewrap (sudo apt-get install bubblewrap) або, лише на власний ризик, запустіть з --no-sandbox";
    }
    sandbox.bwrap = *bwrap;
    if (geteuid() == 0) {
        std::optional<std::string> setpriv = found_on_path("setpriv");
        if (!setpriv) {
            return "jury запущено від root, і для пісочниці потрібна програма setpriv: встановіть пакет util-linux";
        }
        sandbox.setpriv = *setpriv;
        sandbox.outer_user = unprivileged_user;
    }

    ProgramEnd end;
    BoxCommand trial_command;
    try {
        ScratchFolder trial;
        ProcessLimits limits;
        limits.address_space_bytes = 256u << 20;
        limits.folder_bytes = 1u << 20;
        // The trial goes through the same builder as a real run, with no files or links, so it
        // tries the namespaces, the mounts, the helper and the limits together.
        trial_command = sandboxed_command(sandbox, trial.path(), {}, limits, {"/usr/bin/true"});
        if (trial_command.error != 0) {
            return "не вдалося відкрити " + visible_text(trial_command.failed_file, 300) + " для пісочниці: " +
                   system_reason(trial_command.error);
        }
        // The two -1 stand for a report and a taken file that nobody wants, and keep their places:
        // the helper stays third in the list and so keeps the number 5 written in the line.
        end = run_unattended(trial_command.line, trial.path(), std::chrono::seconds(30), nullptr,
                             trial_command.descriptors(-1, -1));
    } catch (const fs::filesystem_error& error) {
        return "не вдалося зробити тимчасову теку для пробного запуску пісочниці в " + error.path1().string();
    }
    // With no report to read, the exit code alone decides.
    if (end.kind == ProgramEnd::Kind::exited && end.exit_code == 0) return std::nullopt;
    // What bubblewrap itself said, and the line it was started with: the
    // cause is whatever they show, not a guess.
    const std::string said = visible_text(first_line(end.console_text), 300);
    std::string started;
    for (const std::string& word : trial_command.line) started += (started.empty() ? "" : " ") + word;
    std::string text = "пісочниця bubblewrap не запустилася";
    // If the program could not be started at all, the system's error is the reason; otherwise
    // bubblewrap's own line is preferred, and the way it ended is told when it printed nothing, as
    // after a timeout.
    if (end.kind == ProgramEnd::Kind::not_started) {
        text += ": " + system_reason(end.start_error);
    } else if (!said.empty()) {
        text += ": «" + said + "»";
    } else {
        text += ": " + describe_end(end);
    }
    text += "; команда: " + visible_text(started, 2000);
    // The advice on system settings is added only when bubblewrap's message points to user
    // namespaces, so that other failures do not send the reader the wrong way.
    if (said.find("namespace") != std::string::npos || said.find("uid map") != std::string::npos) {
        text += ". Схоже, система не дозволяє непривілейованих просторів імен користувача: дозвольте їх "
                "(sysctl kernel.unprivileged_userns_clone=1 і user.max_user_namespaces більше 0; в Ubuntu ще "
                "kernel.apparmor_restrict_unprivileged_userns=0 або профіль AppArmor для bwrap)";
    }
    return text + ". Лише на власний ризик можна запустити з --no-sandbox";
}
