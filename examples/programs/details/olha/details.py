# DETAILS: every assignment of details to machines is tried; the one whose
# slowest detail is quickest wins (the tables are small).
import itertools

with open("DETAILS.DAT") as data:
    numbers = [int(word) for word in data.read().split()]
count, at, lines = numbers[0], 1, []
for test in range(count):
    n = numbers[at]
    at += 1
    times = [numbers[at + n * row: at + n * row + n] for row in range(n)]
    at += n * n
    best = min(itertools.permutations(range(n)),
               key=lambda machines: max(times[d][machines[d]] for d in range(n)))
    lines.append(" ".join(str(machine + 1) for machine in best))
    lines.append(str(max(times[d][best[d]] for d in range(n))))
with open("DETAILS.SOL", "w", newline="") as answer:
    answer.write("".join(line + "\r\n" for line in lines))
