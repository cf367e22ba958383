# The input opened in lower case, print for every line, and Enter waited
# for at the end.
import math

with open('sqroot.dat') as data:
    numbers = [int(word) for word in data.read().split()]
answer = open('SQROOT.SOL', 'w')
for k in range(numbers[0]):
    n, d = numbers[1 + 2 * k], numbers[2 + 2 * k]
    digits = str(math.isqrt(n * 10 ** (2 * d))).rjust(d + 1, '0')
    print(digits[:len(digits) - d] + '.' + digits[len(digits) - d:], file=answer)
answer.close()
input('Press Enter')
