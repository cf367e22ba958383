// Runs' cgroups through the cgroup file systems: found from
// /proc/self/mountinfo and /proc/self/cgroup, each run's made beside the
// cgroup jury is in (under it, so that whatever limits jury's own cgroup has
// hold for the runs too), named jury-PID-N after the jury that made it.
#include "box_cgroup.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "leftovers.h"
#include "system_reason.h"

namespace fs = std::filesystem;

namespace {

// How long a box may take to empty once killed, and to be removed: the
// kernel finishes killed processes in a moment, but a busy machine may
// take a while.
constexpr auto ending_time = std::chrono::seconds(5);

std::atomic<unsigned> boxes_made{0};

// The whole of a small file of the cgroup file system; "" when unreadable.
std::string read_text(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// 0, or the system's error number.
int write_text(const fs::path& path, std::string_view text) {
    int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    // A memory limit being set waits for the cgroup's pages, and a signal
    // to any thread of jury's may cut that short.
    ssize_t written;
    while ((written = write(descriptor, text.data(), text.size())) < 0 && errno == EINTR) {
    }
    int error = written == static_cast<ssize_t>(text.size()) ? 0 : (written < 0 ? errno : EIO);
    close(descriptor);
    return error;
}

// The number after key in a "key value" line of a flat-keyed file such as
// cpu.stat or memory.events; 0 when there is none.
std::uint64_t keyed_value(const std::string& text, std::string_view key) {
    std::istringstream lines(text);
    std::string name;
    std::uint64_t value = 0;
    while (lines >> name >> value) {
        if (name == key) return value;
    }
    return 0;
}

std::uint64_t number_in(const fs::path& path) {
    std::istringstream text(read_text(path));
    std::uint64_t value = 0;
    text >> value;
    return value;
}

std::vector<pid_t> processes_in(const fs::path& folder) {
    std::vector<pid_t> processes;
    std::istringstream listed(read_text(folder / "cgroup.procs"));
    for (pid_t process; listed >> process;) processes.push_back(process);
    return processes;
}

bool contains_word(const std::string& text, std::string_view word) {
    std::istringstream words(text);
    for (std::string each; words >> each;) {
        if (each == word) return true;
    }
    return false;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

struct Mount {
    fs::path point;
    std::string root;       // the part of the hierarchy mounted there
    std::string type;
    std::vector<std::string> options;  // the super block's
};

std::vector<Mount> cgroup_mounts() {
    std::vector<Mount> mounts;
    std::ifstream listed("/proc/self/mountinfo");
    for (std::string line; std::getline(listed, line);) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream before(line.substr(0, dash)), after(line.substr(dash + 3));
        std::string id, parent, device, root, point, type, source, options;
        before >> id >> parent >> device >> root >> point;
        after >> type >> source >> options;
        if (type != "cgroup" && type != "cgroup2") continue;
        mounts.push_back({point, root, type, split(options, ',')});
    }
    return mounts;
}

// The folder of the cgroup at path (as /proc/self/cgroup gives it) under a
// mount of its hierarchy; empty when that mount does not reach it.
fs::path folder_under(const Mount& mount, const std::string& path) {
    std::string relative = path;
    if (mount.root != "/") {
        if (!relative.starts_with(mount.root)) return {};
        relative = relative.substr(mount.root.size());
    }
    fs::path folder = mount.point / fs::path(relative).relative_path();
    std::error_code error;
    return fs::is_directory(folder, error) ? folder : fs::path();
}

// A child cgroup can be made in folder and removed again.
bool can_make_child(const fs::path& folder, const std::vector<std::string>& files) {
    const fs::path child = folder / ("jury-" + std::to_string(getpid()) + "-probe");
    if (mkdir(child.c_str(), 0755) != 0) return false;
    bool writable = true;
    for (const std::string& file : files) writable = writable && access((child / file).c_str(), W_OK) == 0;
    rmdir(child.c_str());
    return writable;
}

// Takes "+memory +pids" into the subtree of folder. A cgroup that holds
// processes cannot hand controllers down (the rule of no internal
// processes), so jury first moves itself into a leaf of its own, as a
// delegated subtree is meant to be used.
bool hand_down_controllers(const fs::path& folder) {
    const std::string control = read_text(folder / "cgroup.subtree_control");
    if (contains_word(control, "memory") && contains_word(control, "pids")) return true;
    if (write_text(folder / "cgroup.subtree_control", "+memory +pids") == 0) return true;
    const fs::path own = folder / ("jury-" + std::to_string(getpid()) + "-self");
    if (mkdir(own.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (write_text(own / "cgroup.procs", "0") != 0) {
        rmdir(own.c_str());
        return false;
    }
    return write_text(folder / "cgroup.subtree_control", "+memory +pids") == 0;
}

// The runs' cgroups in folder whose jury is gone (killed before it could
// remove them) are killed and removed. One whose jury's process id has been
// taken by another process since stays until that one ends.
void remove_stale_boxes(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with("jury-") || !entry->is_directory()) continue;
        const pid_t maker = static_cast<pid_t>(std::atol(name.c_str() + 5));
        if (maker <= 0 || kill(maker, 0) == 0 || errno != ESRCH) continue;
        end_cgroup(entry->path());
    }
}

CgroupPlaces probe_places() {
    CgroupPlaces places;
    const char* asked = std::getenv("JURY_CGROUPS");
    if (asked != nullptr && std::string_view(asked) == "off") return places;

    // N:CONTROLLERS:PATH, one line per hierarchy ("0::PATH" for v2).
    std::vector<std::pair<std::vector<std::string>, std::string>> memberships;
    std::ifstream listed("/proc/self/cgroup");
    for (std::string line; std::getline(listed, line);) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        memberships.push_back({split(line.substr(first + 1, second - first - 1), ','), line.substr(second + 1)});
    }
    const std::vector<Mount> mounts = cgroup_mounts();

    for (const auto& [controllers, path] : memberships) {
        if (!controllers.empty()) continue;
        for (const Mount& mount : mounts) {
            if (mount.type != "cgroup2") continue;
            const fs::path folder = folder_under(mount, path);
            if (folder.empty()) continue;
            const std::string offered = read_text(folder / "cgroup.controllers");
            if (!contains_word(offered, "memory") || !contains_word(offered, "pids")) continue;
            if (!hand_down_controllers(folder)) continue;
            if (!can_make_child(folder, {"cgroup.procs", "memory.max", "pids.max"})) continue;
            places.kind = CgroupKind::unified;
            places.unified = folder;
            remove_stale_boxes(folder);
            return places;
        }
    }

    const auto v1_folder = [&](const char* controller) -> fs::path {
        for (const auto& [controllers, path] : memberships) {
            if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end()) continue;
            for (const Mount& mount : mounts) {
                if (mount.type != "cgroup" ||
                    std::find(mount.options.begin(), mount.options.end(), controller) == mount.options.end()) {
                    continue;
                }
                fs::path folder = folder_under(mount, path);
                if (!folder.empty() && can_make_child(folder, {"cgroup.procs"})) return folder;
            }
        }
        return {};
    };
    places.memory = v1_folder("memory");
    places.pids = v1_folder("pids");
    places.cpuacct = v1_folder("cpuacct");
    places.freezer = v1_folder("freezer");
    if (places.memory.empty() || places.pids.empty() || places.cpuacct.empty()) return CgroupPlaces{};
    places.kind = CgroupKind::legacy;
    for (const fs::path& folder : {places.memory, places.pids, places.cpuacct, places.freezer}) {
        if (!folder.empty()) remove_stale_boxes(folder);
    }
    return places;
}

void kill_every_process_in(const fs::path& folder) {
    if (write_text(folder / "cgroup.kill", "1") == 0) return;
    // cgroup v1: frozen first, so that none forks while the list is read and
    // killed; a frozen process dies of its SIGKILL once thawed.
    const fs::path state = folder / "freezer.state";
    const bool frozen = write_text(state, "FROZEN") == 0;
    if (frozen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (read_text(state).starts_with("FREEZING") && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    for (pid_t process : processes_in(folder)) kill(process, SIGKILL);
    if (frozen) write_text(state, "THAWED");
}

// Killed until empty: a process that was forking as it was killed may leave
// a child the kill missed.
bool emptied(const fs::path& folder, std::chrono::steady_clock::time_point until) {
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (processes_in(folder).empty()) return true;
        kill_every_process_in(folder);
        if (processes_in(folder).empty()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
    }
}

// A cgroup whose last process is gone may stay busy for a moment.
bool removed(const fs::path& folder, std::chrono::steady_clock::time_point until) {
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (rmdir(folder.c_str()) == 0 || errno == ENOENT) return true;
        if (errno != EBUSY || std::chrono::steady_clock::now() >= until) return false;
        kill_every_process_in(folder);
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
    }
}

BoxCgroupFailure failure_at(const std::string& what, const fs::path& path, int error) {
    return BoxCgroupFailure(what + " " + path.string() + ": " + system_reason(error));
}

}  // namespace

const CgroupPlaces& cgroup_places() {
    static const CgroupPlaces places = probe_places();
    return places;
}

bool end_cgroup(const fs::path& folder) {
    const auto until = std::chrono::steady_clock::now() + ending_time;
    emptied(folder, until);
    return removed(folder, until);
}

BoxCgroup::BoxCgroup(const CgroupPlaces& places, const BoxLimits& limits) : places_(places), limits_(limits) {
    try {
        make(limits);
    } catch (const BoxCgroupFailure&) {
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
            if (rmdir(folder->c_str()) == 0) forget_leftover_cgroup(*folder);
        }
        throw;
    }
}

void BoxCgroup::make(const BoxLimits& limits) {
    const CgroupPlaces& places = places_;
    const std::string name = "jury-" + std::to_string(getpid()) + "-" + std::to_string(boxes_made++);
    std::vector<fs::path> parents;
    if (places.kind == CgroupKind::unified) parents = {places.unified};
    if (places.kind == CgroupKind::legacy) parents = {places.memory, places.pids, places.cpuacct};
    if (places.kind == CgroupKind::legacy && !places.freezer.empty()) parents.push_back(places.freezer);
    for (const fs::path& parent : parents) {
        const fs::path folder = parent / name;
        if (mkdir(folder.c_str(), 0755) != 0) throw failure_at("не вдалося зробити cgroup", folder, errno);
        folders_.push_back(folder);
        register_leftover_cgroup(folder);
    }
    const fs::path& memory = folders_.front();
    const fs::path& pids = places.kind == CgroupKind::unified ? folders_.front() : folders_[1];
    const std::string bytes = std::to_string(limits.memory_bytes);
    const char* memory_limit = places.kind == CgroupKind::unified ? "memory.max" : "memory.limit_in_bytes";
    if (int error = write_text(memory / memory_limit, bytes); error != 0) {
        throw failure_at("не вдалося задати ліміт пам'яті", memory / memory_limit, error);
    }
    // Swapped-out memory is the box's memory too; where the system has no
    // swap (or does not count it), these files are missing or refuse.
    if (places.kind == CgroupKind::unified) write_text(memory / "memory.swap.max", "0");
    else write_text(memory / "memory.memsw.limit_in_bytes", bytes);
    if (int error = write_text(pids / "pids.max", std::to_string(limits.processes)); error != 0) {
        throw failure_at("не вдалося задати ліміт процесів", pids / "pids.max", error);
    }
}

BoxCgroup::~BoxCgroup() {
    if (ended_) return;
    const auto until = std::chrono::steady_clock::now() + ending_time;
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        emptied(*folder, until);
        if (removed(*folder, until)) forget_leftover_cgroup(*folder);
    }
}

std::vector<fs::path> BoxCgroup::procs_files() const {
    std::vector<fs::path> files;
    for (const fs::path& folder : folders_) files.push_back(folder / "cgroup.procs");
    return files;
}

double BoxCgroup::cpu_seconds_used() const {
    if (places_.kind == CgroupKind::unified) {
        return static_cast<double>(keyed_value(read_text(folders_.front() / "cpu.stat"), "usage_usec")) / 1e6;
    }
    return static_cast<double>(number_in(folders_[2] / "cpuacct.usage")) / 1e9;
}

bool BoxCgroup::past_cpu_limit() {
    if (stopped_at_cpu_limit_) return true;
    if (limits_.cpu_seconds <= 0 || cpu_seconds_used() <= limits_.cpu_seconds) return false;
    stopped_at_cpu_limit_ = true;
    kill();
    return true;
}

void BoxCgroup::kill() {
    // The freezer's cgroup (the last) first: it stops the box before the kill.
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) kill_every_process_in(*folder);
}

BoxUsage BoxCgroup::end() {
    const auto until = std::chrono::steady_clock::now() + ending_time;
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        if (!emptied(*folder, until)) {
            throw BoxCgroupFailure("процеси в cgroup " + folder->string() + " не завершилися після SIGKILL");
        }
    }
    BoxUsage usage;
    usage.cpu_seconds = cpu_seconds_used();
    usage.stopped_at_cpu_limit = stopped_at_cpu_limit_;
    const fs::path& memory = folders_.front();
    if (places_.kind == CgroupKind::unified) {
        usage.peak_memory_bytes = number_in(memory / "memory.peak");  // 0 before Linux 5.19
        usage.out_of_memory = keyed_value(read_text(memory / "memory.events"), "oom_kill") > 0;
    } else {
        usage.peak_memory_bytes = number_in(memory / "memory.max_usage_in_bytes");
        usage.out_of_memory = keyed_value(read_text(memory / "memory.oom_control"), "oom_kill") > 0;
    }
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        if (!removed(*folder, until)) throw failure_at("не вдалося прибрати cgroup", *folder, errno);
        forget_leftover_cgroup(*folder);
    }
    ended_ = true;
    return usage;
}
