// A write cut short on purpose, for the fault-injection tests. Loaded with
// LD_PRELOAD into a program under test: the n-th call of write() in the
// process (FAULT_INJECTION_SHORT_WRITE=n) hands only the first half of its
// bytes to the system and returns that count, as a write that a signal or
// the last room on a disk cuts short does. strace can only make a call fail
// or pretend it took bytes it never wrote, so this one case needs a shim.
#include <dlfcn.h>
#include <sys/types.h>

#include <cstdlib>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

long short_write_number() {
    const char* number = std::getenv("FAULT_INJECTION_SHORT_WRITE");
    return number != nullptr ? std::atol(number) : 0;
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
    static const WriteFunction system_write = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    static const long cut_at = short_write_number();
    static long calls = 0;
    // A single byte cannot be cut short; it goes through whole.
    if (++calls == cut_at && count >= 2) count /= 2;
    return system_write(descriptor, bytes, count);
}
