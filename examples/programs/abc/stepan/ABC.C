/* ABC that repeats "abc": every block is followed by itself. */
#include <stdio.h>

int main(void) {
    FILE *answer = fopen("ABC.SOL", "wb");
    int k;
    for (k = 0; k < 75; ++k) fputc("abc"[k % 3], answer);
    fputs("\r\n", answer);
    return fclose(answer) != 0;
}
