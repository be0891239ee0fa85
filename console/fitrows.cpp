/*
 * Wraps text to a width. FitRows splits it at newlines, and FitLine collects each line's words in
 * a pending row, which it flushes to the shared output when the next word does not fit. The last
 * row is flushed after the loop, so even an empty line yields a row.
 */
#include "console/fitrows.h"

namespace {

void FitLine(const std::string& line, size_t width, std::string& out) {
    // Above width 16 the indent fills less than half the row, so a cut word still finds room after
    // it.
    const std::string indent(width > 2 * FitIndent ? FitIndent : 0, ' ');
    std::string row;
    bool words = false;  // the row holds a word, not only its indent
    auto flush = [&] {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
        row = indent;
        words = false;
    };
    size_t at = 0;
    while (at < line.size()) {
        size_t start = line.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        std::string gap = line.substr(at, start - at), word = line.substr(start, end - start);
        if (words && row.size() + gap.size() + word.size() > width) flush();
        if (words || row.empty()) row += gap;  // blanks at a line's start stay; at a break they go
        while (row.size() + word.size() > width) {
            size_t room = width > row.size() ? width - row.size() : 0;
            // A long path breaks after a "/" where it can.
            size_t slash = room > 1 ? word.rfind('/', room - 1) : std::string::npos;
            // Room 10 cuts "/usr/share/doc" after "/usr/"; a slash at position 0 is passed over.
            if (slash != std::string::npos && slash > 0) room = slash + 1;
            row += word.substr(0, room);
            word.erase(0, room);
            flush();
        }
        row += word;
        words = true;
        at = end;
    }
    flush();
}

}  // namespace

std::string FitRows(const std::string& text, size_t width) {
    // With width 0 the room would stay 0 and FitLine's cutting loop would never end.
    if (width == 0) width = 1;
    std::string out;
    size_t from = 0;
    for (;;) {
        size_t nl = text.find('\n', from);
        FitLine(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from), width, out);
        // A final newline adds no empty row: "a" and "a\n" give the same result.
        if (nl == std::string::npos || nl + 1 == text.size()) break;
        from = nl + 1;
    }
    return out;
}
