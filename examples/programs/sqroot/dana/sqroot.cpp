// SQROOT with a table of every square up to 2^26 first: half a GiB of
// memory, far past the memory limit.
#include <fstream>
#include <vector>

int main() {
    std::vector<unsigned long> squares(1u << 26);
    for (unsigned long k = 0; k < squares.size(); ++k) squares[k] = k * k;
    std::ofstream output("SQROOT.SOL", std::ios::binary);
    output << squares[2] << "\r\n";
}
