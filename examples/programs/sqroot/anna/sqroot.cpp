// SQROOT: the square root of N cut after D decimal places, found digit by
// digit (the method of the school book) on numbers held as decimal digits.
#include <fstream>
#include <string>
#include <vector>

// Little-endian decimal digits, no leading zeros ("0" is empty).
using Number = std::vector<int>;

void trim(Number& number) {
    while (!number.empty() && number.back() == 0) number.pop_back();
}

// number * factor + addend, for small factor and addend.
Number times_plus(const Number& number, int factor, int addend) {
    Number result;
    long carry = addend;
    for (int digit : number) {
        carry += static_cast<long>(digit) * factor;
        result.push_back(static_cast<int>(carry % 10));
        carry /= 10;
    }
    for (; carry > 0; carry /= 10) result.push_back(static_cast<int>(carry % 10));
    trim(result);
    return result;
}

int compare(const Number& a, const Number& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t k = a.size(); k-- > 0;) {
        if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
    }
    return 0;
}

// a - b, for a >= b.
void subtract(Number& a, const Number& b) {
    int borrow = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        int digit = a[k] - borrow - (k < b.size() ? b[k] : 0);
        borrow = digit < 0;
        a[k] = digit + 10 * borrow;
    }
    trim(a);
}

std::string root_line(long n, long d) {
    std::string digits = std::to_string(n) + std::string(2 * d, '0');
    if (digits.size() % 2 == 1) digits.insert(0, "0");
    Number remainder, root;
    for (size_t k = 0; k < digits.size(); k += 2) {
        remainder = times_plus(remainder, 100, (digits[k] - '0') * 10 + (digits[k + 1] - '0'));
        Number twice = times_plus(root, 20, 0);
        int next = 9;
        Number product;
        for (; next > 0; --next) {
            product = times_plus(times_plus(twice, 1, next), next, 0);
            if (compare(product, remainder) <= 0) break;
        }
        if (next > 0) subtract(remainder, product);
        root = times_plus(root, 10, next);
    }
    std::string text;
    for (size_t k = root.size(); k-- > 0;) text += static_cast<char>('0' + root[k]);
    if (text.size() < static_cast<size_t>(d) + 1) text.insert(0, d + 1 - text.size(), '0');
    return text.substr(0, text.size() - d) + "." + text.substr(text.size() - d);
}

int main() {
    std::ifstream input("SQROOT.DAT");
    std::ofstream output("SQROOT.SOL", std::ios::binary);
    int count = 0;
    input >> count;
    for (int test = 0; test < count; ++test) {
        long n = 0, d = 0;
        input >> n >> d;
        output << root_line(n, d) << "\r\n";
    }
}
