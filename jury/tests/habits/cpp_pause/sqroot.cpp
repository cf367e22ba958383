// The input opened as a title through freopen, endl at each line's end, a
// depth-first walk as deep as the numbers are many, and the console kept
// open with system("pause") at the end.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
using namespace std;

// A recursion a million calls deep, which the frames' padding keeps from
// becoming a loop.
int walk(int level) {
    volatile char frame[64];
    frame[0] = 1;
    if (level == 0) return 0;
    return walk(level - 1) + frame[0];
}

int main() {
    freopen("Sqroot.dat", "r", stdin);
    ofstream out("SQROOT.SOL");
    if (walk(1000000) != 1000000) return 1;
    int count;
    cin >> count;
    for (int k = 0; k < count; k++) {
        unsigned long long n, d;
        cin >> n >> d;
        unsigned long long scaled = n;
        for (unsigned long long i = 0; i < 2 * d; i++) scaled *= 10;
        unsigned long long low = 0, high = 3037000500ULL;
        while (low + 1 < high) {
            unsigned long long middle = (low + high) / 2;
            if (middle * middle <= scaled) low = middle; else high = middle;
        }
        string digits = to_string(low);
        while (digits.size() < d + 1) digits = "0" + digits;
        out << digits.substr(0, digits.size() - d) << '.' << digits.substr(digits.size() - d) << endl;
    }
    out.close();
    system("pause");
    return 0;
}
