// limited_run_filter: run once at build time, it writes the seccomp filter
// that limited_run loads for every program, as the C++ text of an array of
// BPF instructions. libseccomp builds the filter here, so that a run only
// hands the kernel the ready program (building it anew in each run would
// cost a millisecond or more of every run).
//
//   limited_run_filter OUTPUT
//
// The filter refuses, with EPERM, the calls by which one process reads,
// writes or steers another, reaches the kernel's keys, or changes what the
// box is made of, for the native ABI and, on x86-64, the 32-bit and x32 ones
// too, so that no other entry to the same calls is left open; any other ABI
// is killed. A name this libseccomp does not know is a call this system
// does not have.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <linux/filter.h>
#include <seccomp.h>
#include <unistd.h>

namespace {

constexpr const char* denied_calls[] = {
    "ptrace", "process_vm_readv", "process_vm_writev", "process_madvise", "pidfd_getfd", "kcmp", "perf_event_open",
    "bpf", "userfaultfd", "keyctl", "add_key", "request_key", "mount", "umount", "umount2", "pivot_root", "chroot",
    "unshare", "setns", "move_mount", "open_tree", "fsopen", "fsconfig", "fsmount", "fspick", "mount_setattr",
    "open_by_handle_at", "name_to_handle_at", "kexec_load", "kexec_file_load", "init_module", "finit_module",
    "delete_module", "reboot", "swapon", "swapoff", "quotactl", "acct", "lookup_dcookie", "io_uring_setup", "vm86",
    "vm86old", "syslog", "iopl", "ioperm"};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("limited_run_filter OUTPUT\n", stderr);
        return 2;
    }
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) return 1;
#if defined(__x86_64__)
    if (seccomp_arch_add(filter, SCMP_ARCH_X86) != 0 || seccomp_arch_add(filter, SCMP_ARCH_X32) != 0) return 1;
#endif
    for (const char* name : denied_calls) {
        const int call = seccomp_syscall_resolve_name(name);
        if (call == __NR_SCMP_ERROR) continue;
        // A call that one of the ABIs lacks is left out for that ABI only.
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
    }
    // The program as the kernel takes it, read back through a pipe.
    int ends[2];
    if (pipe(ends) != 0 || seccomp_export_bpf(filter, ends[1]) != 0) return 1;
    close(ends[1]);
    seccomp_release(filter);
    std::FILE* output = std::fopen(argv[1], "w");
    if (output == nullptr) return 1;
    std::fputs("// Made by limited_run_filter at build time.\n"
               "constexpr struct sock_filter limited_run_filter[] = {\n",
               output);
    struct sock_filter instruction;
    size_t count = 0;
    ssize_t received;
    while ((received = read(ends[0], &instruction, sizeof instruction)) == static_cast<ssize_t>(sizeof instruction)) {
        std::fprintf(output, "    {0x%04x, %u, %u, 0x%08x},\n", instruction.code, instruction.jt, instruction.jf,
                     instruction.k);
        ++count;
    }
    std::fputs("};\n", output);
    if (received != 0 || count == 0 || std::fclose(output) != 0) return 1;
    return 0;
}
