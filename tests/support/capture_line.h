// Capture lines with their fields in the columns the converter reads.
#pragma once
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
