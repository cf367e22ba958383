// A stand-in checker for the console's end-to-end tests: opens the console,
// shows a line in colour, then waits for as many keys as "PROBE.CNT" says and
// writes each key's code to standard output, one per line.
#include <cstdio>

#include "code_page.h"
#include "console.h"
#include "text_file.h"

int main() {
    TextFile count_file{};
    open_console();
    open_for_reading(count_file, "PROBE.CNT");
    int32_t keys = read_integer(count_file);
    close_file(count_file);

    set_text_color(14);
    write_text(console_output, cp1125("Натисніть клавішу"));
    end_line(console_output);
    for (int32_t i = 0; i < keys; ++i) {
        std::printf("%d\n", wait_key());
        std::fflush(stdout);
    }
    terminate(0);
}
