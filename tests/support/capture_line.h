// Capture lines with their fields in the columns the converter reads.
#pragma once
#include <cstdio>
#include <map>
#include <string>

// Places text in a line at a column (from 1), right-aligned in width
// when width is given, left-aligned otherwise.
inline void Place(std::string& line, size_t col, const std::string& text, size_t width = 0) {
    size_t start = col - 1 + (width > text.size() ? width - text.size() : 0);
    if (line.size() < start + text.size()) line.resize(start + text.size(), ' ');
    line.replace(start, text.size(), text);
}

// Places a price so that its point stands in pointCol.
inline void PlacePrice(std::string& line, size_t pointCol, const std::string& price) {
    Place(line, pointCol - price.find('.'), price);
}

// A quote line: symbol in 1-7, volume right-aligned in 10-17, prices with
// their points in 23, 33 and 43, date or time in 63-67 (the line ends there).
inline std::string Quote(const std::string& symbol, const std::string& volume, const std::string& p1,
                         const std::string& p2, const std::string& p3, const std::string& when = "") {
    std::string line;
    Place(line, 1, symbol);
    Place(line, 10, volume, 8);
    PlacePrice(line, 23, p1);
    PlacePrice(line, 33, p2);
    PlacePrice(line, 43, p3);
    if (!when.empty()) Place(line, 63, when);
    return line;
}

// n quotes of 50 symbols S00..S49, every line 67 columns and CR LF; quote i
// has the volume 1000 + i.
inline std::string NumberedCapture(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char sym[8];
        std::snprintf(sym, sizeof sym, "S%02d", i % 50);
        text += Quote(sym, std::to_string(1000 + i), "45.250", "44.125", "44.875", "05/14") + "\r\n";
    }
    return text;
}

// The files that the first n quotes of NumberedCapture give, dated 1992-05-14.
inline std::map<std::string, std::string> NumberedFiles(int n) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%02d.STK", i % 50);
        files[name] += "\"1992-05-14\",45.250,44.125,44.875," + std::to_string(1000 + i) + "\r\n";
    }
    return files;
}
