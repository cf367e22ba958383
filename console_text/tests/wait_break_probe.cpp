// A stand-in checker for the tests of a Ctrl-C that lands just before a wait
// on the system. It opens the console, then waits in the way its argument
// names: "open" opens WAIT.FIFO, a FIFO with no writer; "read" reads that
// FIFO while it holds the only writer itself; "key" waits for a key.
//
// The probe is linked with its `open` and `read` wrapped (ld --wrap): the
// one call that is about to wait raises SIGINT first, so the break arrives
// after the layer's last look at a recorded break and before the call
// begins. Typing Ctrl-C hits that moment only by chance.
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "console.h"
#include "text_file.h"

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" ssize_t __real_read(int descriptor, void* bytes, size_t count);

namespace {

volatile bool interrupt_next_open = false;
volatile bool interrupt_next_read = false;

}  // namespace

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (interrupt_next_open) {
        interrupt_next_open = false;
        raise(SIGINT);
    }
    return __real_open(path, flags, mode);
}

extern "C" ssize_t __wrap_read(int descriptor, void* bytes, size_t count) {
    if (interrupt_next_read) {
        interrupt_next_read = false;
        raise(SIGINT);
    }
    return __real_read(descriptor, bytes, count);
}

int main(int argument_count, char** arguments) {
    static TextFile fifo{};
    const char* way = argument_count > 1 ? arguments[1] : "";
    open_console();
    if (std::strcmp(way, "open") == 0) {
        interrupt_next_open = true;
        open_for_reading(fifo, "WAIT.FIFO");
    } else if (std::strcmp(way, "read") == 0) {
        if (__real_open("WAIT.FIFO", O_RDWR | O_NONBLOCK) < 0) return 2;
        open_for_reading(fifo, "WAIT.FIFO");
        interrupt_next_read = true;
        peek_byte(fifo);
    } else if (std::strcmp(way, "key") == 0) {
        interrupt_next_read = true;
        wait_key();
    } else {
        return 2;
    }
    terminate(0);
}
