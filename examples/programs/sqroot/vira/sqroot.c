/* SQROOT by trying every root digit by digit from 0 upwards: far too slow
   for forty decimal places (the demo's time limit stops it). */
#include <stdio.h>

int main(void) {
    FILE *input = fopen("SQROOT.DAT", "r");
    FILE *output = fopen("SQROOT.SOL", "wb");
    int count, test;
    if (input == NULL || output == NULL || fscanf(input, "%d", &count) != 1) return 1;
    for (test = 0; test < count; ++test) {
        unsigned long long n, d, root = 0;
        if (fscanf(input, "%llu %llu", &n, &d) != 2) return 1;
        /* counts up to the root of n * 10^(2d), which never fits */
        for (;;) {
            unsigned long long square = root * root, scaled = n, k;
            for (k = 0; k < 2 * d; ++k) scaled *= 10;
            if (square > scaled) break;
            ++root;
        }
        fprintf(output, "%llu\r\n", root - 1);
    }
    return 0;
}
