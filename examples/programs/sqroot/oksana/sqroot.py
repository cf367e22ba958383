# SQROOT as a contestant writes it at home: the input opened in lower case,
# print for each line, and Enter waited for so that the window stays open.
import math

data = open('sqroot.dat')
numbers = [int(word) for word in data.read().split()]
answer = open('sqroot.sol', 'w')
for test in range(numbers[0]):
    n, d = numbers[1 + 2 * test], numbers[2 + 2 * test]
    digits = str(math.isqrt(n * 10 ** (2 * d))).rjust(d + 1, '0')
    print(digits[:len(digits) - d] + '.' + digits[len(digits) - d:], file=answer)
answer.close()
input('Press Enter to finish')
