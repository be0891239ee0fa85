// Shared by the fuzz targets: a private temporary directory and checks of
// what a conversion leaves behind.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A directory of its own for the whole fuzzing process, removed when the
// fuzzer ends (a crash leaves it for a look). Never destroyed itself, so
// that the removal at exit can still read it. In memory (/dev/shm) where
// there is such a folder: a journaling file system's creates and removes
// would cost more than all the rest of an input.
inline const std::string& FuzzRoot() {
    static const std::string* root = [] {
        char shm[] = "/dev/shm/ravlet-fuzz-XXXXXX";
        char tmp[] = "/tmp/ravlet-fuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        if (made == nullptr) made = mkdtemp(tmp);
        if (made == nullptr) std::abort();
        auto* path = new std::string(made);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(FuzzRoot(), ec);
        });
        return path;
    }();
    return *root;
}

inline std::vector<std::string> DirNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

inline std::string ReadBytes(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A numeric field of a record: blanks, then the overflow mark or not, an
// optional "-", digits with an optional point and decimals.
inline bool IsNumericField(const std::string& f) {
    size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i < f.size() && f[i] == '%') ++i;
    if (i < f.size() && f[i] == '-') ++i;
    size_t digits = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i, ++digits;
    }
    return i == f.size() && digits > 0;
}

// One whole record with its line end: a double-quoted 10-character date
// field and four comma-separated numeric fields, CR LF.
inline bool IsWholeRecord(const std::string& line) {
    if (line.size() < 2 + 13 || line.compare(line.size() - 2, 2, "\r\n") != 0) return false;
    if (line[0] != '"' || line[11] != '"' || line[12] != ',') return false;
    for (size_t i = 1; i <= 10; ++i)
        if (line[i] == '\r' || line[i] == '\n') return false;
    std::string rest = line.substr(13, line.size() - 15);
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = rest.find(',', start);
        fields.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() != 4) return false;
    for (const std::string& f : fields)
        if (!IsNumericField(f)) return false;
    return true;
}

// Splits a file's text into its CR LF lines; false when bytes follow the last one.
inline bool SplitRecords(const std::string& text, std::vector<std::string>& lines) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) return false;
        lines.push_back(text.substr(start, end + 2 - start));
        start = end + 2;
    }
    return true;
}
