// Reads the byte stream a program wrote to its terminal the way a colour
// terminal shows it: SGR sequences change the colour of the text after them,
// every other escape sequence is a control kept apart from the text.
#include "program_run.h"

#include <cstddef>

namespace {

constexpr char escape = '\x1b';

struct Colour {
    int foreground = 0;
    int background = 0;
    bool blink = false;
};

bool same_colour(const ColouredRun& run, const Colour& colour) {
    return run.foreground == colour.foreground && run.background == colour.background &&
           run.blink == colour.blink;
}

void add_text(TerminalStream& stream, const Colour& colour, const std::string& text) {
    if (text.empty()) return;
    if (stream.runs.empty() || !same_colour(stream.runs.back(), colour)) {
        stream.runs.push_back(ColouredRun{colour.foreground, colour.background, colour.blink, ""});
    }
    stream.runs.back().text += text;
}

// The parameters of one SGR sequence: numbers between ';' (an empty one is
// 0). ':' sub-parameters are joined to the number before them and skipped.
std::vector<int> sgr_parameters(const std::string& parameters) {
    std::vector<int> numbers;
    int value = 0;
    bool in_sub_parameter = false;
    for (char c : parameters) {
        if (c == ';') {
            numbers.push_back(value);
            value = 0;
            in_sub_parameter = false;
        } else if (c == ':') {
            in_sub_parameter = true;
        } else if (c >= '0' && c <= '9' && !in_sub_parameter) {
            if (value < 100000) value = value * 10 + (c - '0');
        }
    }
    numbers.push_back(value);
    return numbers;
}

void apply_sgr(Colour& colour, const std::string& parameters) {
    const std::vector<int> numbers = sgr_parameters(parameters);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int code = numbers[i];
        if (code == 0) {
            colour = Colour{};
        } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
            colour.foreground = code;
        } else if (code == 39) {
            colour.foreground = 0;
        } else if (code >= 40 && code <= 47) {
            colour.background = code;
        } else if (code == 49) {
            colour.background = 0;
        } else if (code == 5) {
            colour.blink = true;
        } else if (code == 25) {
            colour.blink = false;
        } else if ((code == 38 || code == 48) && i + 1 < numbers.size()) {
            // Extended colours: their arguments are not colour codes of their own.
            if (numbers[i + 1] == 5) i += 2;
            else if (numbers[i + 1] == 2) i += 4;
        }
    }
}

// The length of the escape sequence at `start` (which holds ESC), or the
// rest of the stream when it is cut off.
size_t escape_length(const std::string& raw, size_t start) {
    size_t i = start + 1;
    if (i >= raw.size()) return raw.size() - start;
    const char kind = raw[i];
    if (kind == '[') {
        // CSI: parameter bytes, intermediate bytes, one final byte.
        ++i;
        while (i < raw.size() && raw[i] >= 0x30 && raw[i] <= 0x3f) ++i;
        while (i < raw.size() && raw[i] >= 0x20 && raw[i] <= 0x2f) ++i;
        if (i < raw.size() && raw[i] >= 0x40 && raw[i] <= 0x7e) ++i;
        return i - start;
    }
    if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
        // A control string: up to BEL or ESC backslash.
        ++i;
        while (i < raw.size()) {
            if (raw[i] == '\x07') return i + 1 - start;
            if (raw[i] == escape && i + 1 < raw.size() && raw[i + 1] == '\\') return i + 2 - start;
            ++i;
        }
        return i - start;
    }
    // ESC, intermediate bytes, one final byte (ESC c, ESC 7, ESC ( B ...).
    while (i < raw.size() && raw[i] >= 0x20 && raw[i] <= 0x2f) ++i;
    if (i < raw.size()) ++i;
    return i - start;
}

bool is_sgr(const std::string& sequence) {
    if (sequence.size() < 3 || sequence[1] != '[' || sequence.back() != 'm') return false;
    // Private forms (CSI > ... m, CSI ? ... m) are not colour changes.
    for (size_t i = 2; i + 1 < sequence.size(); ++i) {
        const char c = sequence[i];
        if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return false;
    }
    return true;
}

}  // namespace

TerminalStream parse_terminal(const std::string& raw) {
    TerminalStream stream;
    Colour colour;
    std::string text;
    size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] != escape) {
            text += raw[i];
            ++i;
            continue;
        }
        add_text(stream, colour, text);
        text.clear();
        const size_t length = escape_length(raw, i);
        const std::string sequence = raw.substr(i, length);
        if (is_sgr(sequence)) {
            apply_sgr(colour, sequence.substr(2, sequence.size() - 3));
        } else {
            stream.controls.push_back(sequence);
        }
        i += length;
    }
    add_text(stream, colour, text);
    return stream;
}

std::string plain_text(const TerminalStream& stream) {
    std::string text;
    for (const ColouredRun& run : stream.runs) text += run.text;
    return text;
}

std::vector<ColouredRun> visible_runs(const std::string& raw) {
    std::vector<ColouredRun> runs;
    for (const ColouredRun& run : parse_terminal(raw).runs) {
        if (!run.text.empty()) runs.push_back(run);
    }
    return runs;
}
