# ABC: a square-free word of 75 letters, grown letter by letter with
# backtracking, every new end checked for two equal blocks side by side.
def square_free_end(word):
    for length in range(1, len(word) // 2 + 1):
        if word[-length:] == word[-2 * length:-length]:
            return False
    return True

def grow(word):
    if len(word) == 75:
        return word
    for letter in "abc":
        if square_free_end(word + letter):
            found = grow(word + letter)
            if found:
                return found
    return None

with open("ABC.SOL", "w", newline="") as answer:
    answer.write(grow("") + "\r\n")
