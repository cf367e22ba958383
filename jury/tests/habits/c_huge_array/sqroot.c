/* A table of every square up to 2^26 as a static array: 512 MiB of memory
   before the program even starts. */
#include <stdio.h>

static unsigned long long squares[1 << 26];

int main(void) {
    FILE *out = fopen("SQROOT.SOL", "w");
    for (unsigned long long k = 0; k < sizeof squares / sizeof squares[0]; k++) squares[k] = k * k;
    fprintf(out, "%llu\n", squares[2]);
    return 0;
}
