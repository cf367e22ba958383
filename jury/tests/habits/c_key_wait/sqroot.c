/* The input opened in lower case, and Enter waited for at the end so that
   the window stays open on the contestant's own machine. */
#include <stdio.h>

int main(void) {
    FILE *in = fopen("sqroot.dat", "r");
    FILE *out = fopen("SQROOT.SOL", "w");
    int count, k;
    fscanf(in, "%d", &count);
    for (k = 0; k < count; k++) {
        unsigned long long n, d, i, scaled, low = 0, high = 3037000500ULL, middle;
        char digits[32];
        int length;
        fscanf(in, "%llu %llu", &n, &d);
        scaled = n;
        for (i = 0; i < 2 * d; i++) scaled *= 10;
        while (low + 1 < high) {
            middle = (low + high) / 2;
            if (middle * middle <= scaled) low = middle; else high = middle;
        }
        length = sprintf(digits, "%0*llu", (int)d + 1, low);
        fprintf(out, "%.*s.%s\n", length - (int)d, digits, digits + length - d);
    }
    fclose(out);
    printf("Press Enter\n");
    while (getchar() != '\n');
    return 0;
}
