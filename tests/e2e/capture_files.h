// Files of an end-to-end run: whole files read and written as bytes, and
// capture lines with their fields in the columns the converter reads.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A capture line in the columns the converter reads.
inline std::string Quote(const std::string& sym, const std::string& vol, const std::string& p1,
                         const std::string& p2, const std::string& p3, const std::string& date) {
    std::string line(67, ' ');
    auto put = [&](size_t col, const std::string& text) { line.replace(col - 1, text.size(), text); };
    put(1, sym);
    put(18 - vol.size(), vol);
    put(27 - p1.size(), p1);
    put(37 - p2.size(), p2);
    put(47 - p3.size(), p3);
    put(63, date);
    return line;
}
