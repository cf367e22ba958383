// bubblewrap's command line, and the one trial run that tells before any
// contestant's program whether the sandbox works on this machine.
#include "sandbox.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "judging_programs.h"
#include "scratch_folder.h"
#include "visible_text.h"
#include "unattended_run.h"

namespace fs = std::filesystem;

namespace {

// The user nobody: unprivileged, and what the sandbox user is mapped to when
// jury runs as root.
constexpr uid_t unprivileged_user = 65534;

// Where the sandbox holds limited_run.
constexpr const char* limited_run_inside = "/limited_run";
constexpr const char* environment_program = "/usr/bin/env";
// Both branches of sandboxed_command use this value, so a program sees the same PATH with and
// without the sandbox. found_on_path looks along jury's own PATH instead.
constexpr const char* search_path = "/usr/bin:/bin";

// With PATH unset the search falls back to /usr/bin:/bin. The result is empty when nothing is
// found, and prepare_sandbox turns that into a message.
std::optional<std::string> found_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::optional<fs::path> found = find_on_path(name, path != nullptr ? path : "/usr/bin:/bin");
    return found ? std::optional<std::string>(found->string()) : std::nullopt;
}

// The values are positional, so their order here must match the order limited_run reads them in;
// the closing "--" parts them from the program's own command. CPU seconds are rounded up and kept
// between 1 and 32 million: 2.3 gives 3, and 0 gives 1. The upper bound is applied before the
// cast, so a huge or infinite limit still fits the integer.
std::vector<std::string> limit_options(const std::string& limited_run, const ProcessLimits& limits) {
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
            "--"};
}

// The top-level folders the loader and programs reach /usr through: on a
// merged-/usr system they are symbolic links into /usr, elsewhere folders
// of their own, bound read-only.
void add_loader_folders(std::vector<std::string>& line) {
    for (const char* name : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const fs::path host = fs::path("/") / name;
        std::error_code error;
        // symlink_status does not follow the link; a plain status would report a merged /bin as a
        // folder, and the symlink branch below would never be taken.
        fs::file_status status = fs::symlink_status(host, error);
        if (error || !fs::exists(status)) continue;
        if (fs::is_symlink(status)) {
            // The target is copied as it is written, not resolved: a /bin that points to usr/bin
            // becomes the same link inside, where it leads into the /usr bound earlier.
            fs::path target = fs::read_symlink(host, error);
            if (!error) line.insert(line.end(), {"--symlink", target.string(), host.string()});
        } else if (fs::is_directory(status)) {
            line.insert(line.end(), {"--ro-bind", host.string(), host.string()});
        }
    }
}

// Beside jury (the build tree), or in the package's libexec folder.
std::optional<fs::path> find_limited_run() {
    std::error_code error;
    // The link names the running binary itself, so the search depends neither on the current
    // folder nor on how jury was called.
    fs::path own_binary = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    // For a binary at /opt/x/bin/jury the candidates are /opt/x/bin/limited_run, then
    // /opt/x/libexec/jury/limited_run. The first executable one wins.
    for (const fs::path& candidate : {own_binary.parent_path() / "limited_run",
                                      own_binary.parent_path().parent_path() / "libexec" / "jury" / "limited_run"}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string first_line(std::string_view text) {
    size_t end = text.find('\n');
    // Without a newline, find gives npos and substr takes the whole text.
    std::string line(text.substr(0, end));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

// Reads a report of a "started" line and then one line of kind, number, microseconds and KiB. For
// example, "exited 3 1500000 2048" gives exit code 3, 1.5 CPU seconds and 2048 KiB. Whatever
// cannot be read in full leaves `end` empty, while `started` keeps what the first line proved.
LimitedReport read_limited_report(std::string_view report) {
    LimitedReport read;
    constexpr std::string_view started = "started\n";
    if (!report.starts_with(started)) return read;
    read.started = true;
    report.remove_prefix(started.size());
    // Exactly one complete line must follow. A missing final newline means the line may have been
    // cut short, and a cut number would still parse, as 15 instead of 1500000.
    if (report.empty() || report.back() != '\n' || report.find('\n') != report.size() - 1) return read;
    const std::string line(report.substr(0, report.size() - 1));
    char how[16] = {};
    int number = 0;
    long long microseconds = 0;
    long kib = 0;
    // The width 15 leaves room for the terminating zero in the 16 bytes of `how`.
    if (std::sscanf(line.c_str(), "%15s %d %lld %ld", how, &number, &microseconds, &kib) != 4) return read;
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
    read.end = end;
    return read;
}

// Changes the owner of the folder itself, not of files already in it. 0 also means there was
// nothing to do: the sandbox is off, or no outer user is set.
int hand_folder_to_sandbox(const Sandbox& sandbox, const fs::path& folder) {
    if (!sandbox.enabled || !sandbox.outer_user) return 0;
    return chown(folder.c_str(), *sandbox.outer_user, *sandbox.outer_user) == 0 ? 0 : errno;
}

// Builds a chain in which each program starts the next: setpriv (only with an outer user), bwrap,
// limited_run, then the command. Each "--" stops one program from taking the next one's arguments
// as its own options. prepare_sandbox must have filled in the paths first.
std::vector<std::string> sandboxed_command(const Sandbox& sandbox, const fs::path& folder, const ProcessLimits& limits,
                                           const std::vector<std::string>& command,
                                           const std::vector<std::pair<std::string, std::string>>& read_only_as) {
    std::vector<std::string> line;
    if (!sandbox.enabled) {
        // env -i empties the environment before the three variables are set. Nothing is mounted
        // here, so read_only_as has no effect, and the caller must start the line in `folder`
        // itself.
        line = {environment_program, "-i", std::string("PATH=") + search_path, "HOME=" + folder.string(),
                "LANG=C.UTF-8"};
    } else {
        if (sandbox.outer_user) {
            const std::string id = std::to_string(*sandbox.outer_user);
            line = {sandbox.setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
        }
        const std::string inner = std::to_string(unprivileged_user);
        // bwrap applies its options in order, so --clearenv has to precede the --setenv options,
        // and a later mount covers an earlier one. --uid, --gid and --disable-userns depend on
        // --unshare-user.
        line.insert(line.end(),
                    {sandbox.bwrap, "--unshare-user", "--unshare-pid", "--unshare-net", "--unshare-ipc",
                     "--unshare-uts", "--unshare-cgroup", "--disable-userns", "--uid", inner, "--gid", inner,
                     "--hostname", "box", "--die-with-parent", "--new-session", "--clearenv", "--setenv", "PATH",
                     search_path, "--setenv", "HOME", sandbox_folder, "--setenv", "LANG", "C.UTF-8", "--ro-bind",
                     "/usr", "/usr"});
        add_loader_folders(line);
        // These come after /usr, so a pair may replace something below it. A target under /tmp,
        // /proc, /dev or /box would be hidden by the mounts made there later.
        for (const auto& [from, to] : read_only_as) line.insert(line.end(), {"--ro-bind", from, to});
        // The bind needs a mount point in the sandbox's root, so it must stand before the root is
        // remounted read-only. That remount does not reach the separate mounts at /tmp and /box,
        // which stay writable.
        line.insert(line.end(), {"--ro-bind", sandbox.limited_run, limited_run_inside});
        // /tmp is memory: no larger than a file may grow.
        line.insert(line.end(), {"--proc", "/proc", "--dev", "/dev", "--size",
                                 std::to_string(limits.file_size_bytes), "--tmpfs", "/tmp", "--bind", folder.string(),
                                 sandbox_folder, "--chdir", sandbox_folder,
                                 // The sandbox's own root and /dev are memory
                                 // that nothing may fill: read-only, once
                                 // every mount point is made.
                                 "--remount-ro", "/dev", "--remount-ro", "/", "--"});
    }
    std::vector<std::string> limited =
        limit_options(sandbox.enabled ? std::string(limited_run_inside) : sandbox.limited_run, limits);
    line.insert(line.end(), limited.begin(), limited.end());
    line.insert(line.end(), command.begin(), command.end());
    return line;
}

std::optional<std::string> prepare_sandbox(Sandbox& sandbox) {
    std::optional<fs::path> helper = find_limited_run();
    if (!helper) return "не знайдено програми limited_run, що має лежати поруч із jury: перевстановіть пакет";
    sandbox.limited_run = helper->string();
    // limited_run is looked for before this return because the command line starts it even with
    // the sandbox off.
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
        // Set only once setpriv is found, since sandboxed_command puts sandbox.setpriv at the head
        // of the line whenever there is an outer user.
        sandbox.outer_user = unprivileged_user;
    }

    ProgramEnd end;
    try {
        ScratchFolder trial;
        // This must come before the trial: bwrap will run as the outer user, who has to be able to
        // use a folder that root has just made.
        if (int error = hand_folder_to_sandbox(sandbox, trial.path()); error != 0) {
            return "не вдалося передати тимчасову теку користувачеві пісочниці (помилка системи " +
                   std::to_string(error) + ")";
        }
        ProcessLimits limits;
        // 256 MiB. The field's default is 0, and limit_options would pass that on unchanged.
        limits.address_space_bytes = 256u << 20;
        end = run_unattended(sandboxed_command(sandbox, trial.path(), limits, {"/usr/bin/true"}), trial.path(),
                             std::chrono::seconds(30));
    } catch (const fs::filesystem_error& error) {
        return "не вдалося зробити тимчасову теку для пробного запуску пісочниці в " + error.path1().string();
    }
    // Both checks are needed: an end of another kind counts as failure whatever exit_code holds.
    if (end.kind == ProgramEnd::Kind::exited && end.exit_code == 0) return std::nullopt;
    std::string said = visible_text(first_line(end.console_text), 200);
    std::string text = "bubblewrap не зміг запустити програму в пісочниці";
    if (!said.empty()) text += " («" + said + "»)";
    return text +
           ": система не дозволяє непривілейованих просторів імен користувача. Дозвольте їх "
           "(sysctl kernel.unprivileged_userns_clone=1 і user.max_user_namespaces більше 0; в Ubuntu ще "
           "kernel.apparmor_restrict_unprivileged_userns=0 або профіль AppArmor для bwrap) чи, лише на власний "
           "ризик, запустіть з --no-sandbox";
}
