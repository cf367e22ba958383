// DETAILS that gives each detail its own machine in order, whatever the
// times: a schedule, but rarely the quickest.
#include <algorithm>
#include <fstream>

int main() {
    std::ifstream input("DETAILS.DAT");
    std::ofstream output("DETAILS.SOL", std::ios::binary);
    int count = 0;
    input >> count;
    for (int test = 0; test < count; ++test) {
        int n = 0, slowest = 0;
        input >> n;
        for (int row = 0; row < n; ++row) {
            for (int column = 0; column < n; ++column) {
                int time = 0;
                input >> time;
                if (row == column) slowest = std::max(slowest, time);
            }
        }
        for (int detail = 1; detail <= n; ++detail) output << detail << (detail < n ? " " : "\r\n");
        output << slowest << "\r\n";
    }
}
