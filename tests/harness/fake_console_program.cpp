// A stand-in console program for the harness's own tests. Like the checkers
// it reaches its console through /dev/tty (standard error when there is no
// controlling terminal), turns echo and line buffering off, writes coloured
// text, may wait for a key, puts the modes back and reports on stdout.
//
// A closed standard input is reported on stdout too.
// What it does is read from the words of FAKE.CFG in the current folder:
//   wait           wait for one key (at once without a terminal)
//   leave_modes    end without restoring the terminal modes
//   hang           never end after the first text
//   delay_ms N     sleep N ms before opening the console
//   exit N         end with exit code N (default 0)
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Behaviour {
    bool wait = false;
    bool leave_modes = false;
    bool hang = false;
    long delay_ms = 0;
    int exit_code = 0;
};

Behaviour read_behaviour() {
    Behaviour behaviour;
    FILE* file = std::fopen("FAKE.CFG", "r");
    if (file == nullptr) return behaviour;
    char word[32];
    while (std::fscanf(file, "%31s", word) == 1) {
        long number = 0;
        if (std::strcmp(word, "wait") == 0) behaviour.wait = true;
        else if (std::strcmp(word, "leave_modes") == 0) behaviour.leave_modes = true;
        else if (std::strcmp(word, "hang") == 0) behaviour.hang = true;
        else if (std::strcmp(word, "delay_ms") == 0 && std::fscanf(file, "%ld", &number) == 1)
            behaviour.delay_ms = number;
        else if (std::strcmp(word, "exit") == 0 && std::fscanf(file, "%ld", &number) == 1)
            behaviour.exit_code = static_cast<int>(number);
    }
    std::fclose(file);
    return behaviour;
}

void sleep_ms(long milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

void write_text(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t count = write(fd, text, left);
        if (count <= 0) return;
        text += count;
        left -= static_cast<size_t>(count);
    }
}

}  // namespace

int main() {
    // Checked first: any file opened later would take the free descriptor.
    const bool input_closed = fcntl(0, F_GETFD) < 0;
    const Behaviour behaviour = read_behaviour();
    if (behaviour.delay_ms > 0) sleep_ms(behaviour.delay_ms);

    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY);
    const int console = terminal >= 0 ? terminal : 2;
    termios saved_modes{};
    if (terminal >= 0) {
        tcgetattr(terminal, &saved_modes);
        termios key_modes = saved_modes;
        key_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        key_modes.c_cc[VMIN] = 1;
        key_modes.c_cc[VTIME] = 0;
        tcsetattr(terminal, TCSANOW, &key_modes);
        write_text(console, "\x1b[31m\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82\x1b[0m ready\n");
    } else {
        write_text(console, "\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82 ready\n");
    }

    while (behaviour.hang) sleep_ms(1000);

    char report[128] = "no key";
    if (behaviour.wait && terminal >= 0) {
        unsigned char key[16];
        const ssize_t count = read(terminal, key, sizeof key);
        size_t used = static_cast<size_t>(std::snprintf(report, sizeof report, "key"));
        for (ssize_t i = 0; i < count && used + 5 < sizeof report; ++i) {
            used += static_cast<size_t>(std::snprintf(report + used, sizeof report - used, " %u",
                                                      static_cast<unsigned>(key[i])));
        }
    }
    if (terminal >= 0 && !behaviour.leave_modes) tcsetattr(terminal, TCSANOW, &saved_modes);
    if (input_closed) std::printf("standard input closed\n");
    std::printf("%s\n", report);
    return behaviour.exit_code;
}
