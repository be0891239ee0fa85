// Files of an end-to-end run: whole files read and written as bytes, and
// capture lines with their fields in the columns the converter reads.
#pragma once
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <map>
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

// The .STK files (name -> contents) of a data directory.
inline std::map<std::string, std::string> StkFilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".STK") == 0) files[n] = ReadFile(dir + "/" + n);
    }
    closedir(d);
    return files;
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
