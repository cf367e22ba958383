# SQROOT that reads one number too many: it stops with an IndexError.
with open("SQROOT.DAT") as data:
    numbers = [int(word) for word in data.read().split()]
with open("SQROOT.SOL", "w", newline="") as answer:
    for test in range(numbers[0] + 1):
        n, d = numbers[1 + 2 * test], numbers[2 + 2 * test]
        answer.write(str(int(n ** 0.5)) + ".\r\n")
