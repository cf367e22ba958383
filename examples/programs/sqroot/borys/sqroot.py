# SQROOT: the square root of N cut after D decimal places, from the integer
# square root of N * 10^(2D).
import math

with open("SQROOT.DAT") as data:
    numbers = [int(word) for word in data.read().split()]
with open("SQROOT.SOL", "w", newline="") as answer:
    for test in range(numbers[0]):
        n, d = numbers[1 + 2 * test], numbers[2 + 2 * test]
        digits = str(math.isqrt(n * 10 ** (2 * d))).rjust(d + 1, "0")
        answer.write(digits[:len(digits) - d] + "." + digits[len(digits) - d:] + "\r\n")
