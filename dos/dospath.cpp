#include "dos/dospath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "dos/doserror.h"

bool DosIsSep(char c) { return c == '\\' || c == '/'; }

namespace {

bool DosSameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (DosFold(a[i]) != DosFold(b[i])) return false;
    return true;
}

std::string DosJoinHost(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string DosJoinParts(const std::string& base, const std::vector<std::string>& parts) {
    std::string out = base;
    for (const std::string& p : parts) out = DosJoinHost(out, p);
    return out.empty() ? std::string(".") : out;
}

// Stored spellings in dir that equal name but for letter case, other than
// name itself; sorted so that the choice among several is always the same.
std::vector<std::string> CaseVariants(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return found;
    while (dirent* ent = readdir(d)) {
        std::string n = ent->d_name;
        if (n == "." || n == ".." || n == name) continue;
        if (DosSameNoCase(n, name)) found.push_back(n);
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// Finds name in dir: 0 with the stored spelling, -1 when nothing matches, or
// a BASIC error code when the directory cannot be searched.
int DosFindEntry(const std::string& dir, const std::string& name, std::string& found, struct stat& st) {
    if (stat(DosJoinHost(dir, name).c_str(), &st) == 0) {
        found = name;
        return 0;
    }
    if (errno != ENOENT) return DosErrnoCode(errno, ErrFileNotFound);
    for (const std::string& v : CaseVariants(dir, name)) {
        if (stat(DosJoinHost(dir, v).c_str(), &st) == 0) {
            found = v;
            return 0;
        }
    }
    return -1;
}

}  // namespace

bool DosLessNoCase(const std::string& a, const std::string& b) {
    std::string fa = DosFoldText(a), fb = DosFoldText(b);
    if (fa != fb) return fa < fb;
    return a < b;
}

bool DosHasDrive(const std::string& dosPath) {
    return dosPath.size() >= 2 && dosPath[1] == ':' &&
           ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'));
}

namespace {

std::string DriveDefaults[26];

const char* DriveVariable(char letter) {
    std::string name = "RAVLET_DRIVE_";
    name += DosFold(letter);
    const char* value = getenv(name.c_str());
    if (value == nullptr || *value == '\0') {
        name.back() = letter;
        value = getenv(name.c_str());
    }
    return value;
}

}  // namespace

void DosDriveDefault(char letter, const std::string& hostDir) {
    letter = DosFold(letter);
    if (letter >= 'A' && letter <= 'Z') DriveDefaults[letter - 'A'] = hostDir;
}

std::string DosDriveDefaultDir(char letter) {
    letter = DosFold(letter);
    return letter >= 'A' && letter <= 'Z' ? DriveDefaults[letter - 'A'] : std::string();
}

bool DosDriveIsDefault(char letter) { return DriveVariable(letter) == nullptr && !DosDriveDefaultDir(letter).empty(); }

// The host directory of a drive letter, "" when the drive has none.
std::string DosDriveHostDir(char letter) {
    if (const char* value = DriveVariable(letter)) return value;
    return DosDriveDefaultDir(letter);
}

// The one mapping from a DOS path to a host path. ".." never climbs above a
// drive's directory or the host root; in a path relative to the current
// directory it may, as it does on the host.
int DosResolvePath(const std::string& dosPath, DosLastRule rule, std::string& hostPath) {
    if (dosPath.empty() && rule != DosLastIsDir) return ErrBadFileName;
    if (dosPath.find('\0') != std::string::npos) return ErrBadFileName;
    size_t at = 0;
    std::string base;
    bool fixedFloor = false;
    if (DosHasDrive(dosPath)) {
        base = DosDriveHostDir(dosPath[0]);
        if (base.empty()) return ErrDeviceUnavailable;
        struct stat st;
        if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ErrDeviceUnavailable;
        fixedFloor = true;
        at = 2;
    } else if (!dosPath.empty() && DosIsSep(dosPath[0])) {
        base = "/";
        fixedFloor = true;
    }
    // A colon has no place in a DOS name after the drive.
    if (dosPath.find(':', at) != std::string::npos) return ErrBadFileName;

    std::vector<std::string> comps;
    std::string cur;
    for (size_t i = at; i < dosPath.size(); ++i) {
        if (DosIsSep(dosPath[i])) {
            if (!cur.empty()) comps.push_back(cur);
            cur.clear();
        } else {
            cur += dosPath[i];
        }
    }
    if (!cur.empty()) comps.push_back(cur);
    // A path that ends in a separator names a directory.
    bool lastIsName = !dosPath.empty() && dosPath.size() > at && !DosIsSep(dosPath.back()) && rule != DosLastIsDir;

    std::vector<std::string> parts;
    for (size_t i = 0; i < comps.size(); ++i) {
        const std::string& c = comps[i];
        bool last = lastIsName && i + 1 == comps.size();
        if (c == ".") continue;
        if (c == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!fixedFloor)
                parts.push_back("..");
            continue;
        }
        if (c.size() > NAME_MAX) return ErrBadFileName;
        std::string found;
        struct stat st;
        int r = DosFindEntry(DosJoinParts(base, parts), c, found, st);
        if (r > 0) return r;
        if (last) {
            if (r < 0) {
                if (rule == DosLastMustExist) return ErrFileNotFound;
                found = c;  // a new file keeps the spelling given
            }
            parts.push_back(found);
            break;
        }
        if (r < 0 || !S_ISDIR(st.st_mode)) return ErrPathNotFound;
        parts.push_back(found);
    }
    std::string out = DosJoinParts(base, parts);
    if (out.size() >= PATH_MAX) return ErrBadFileName;
    hostPath = out;
    return 0;
}

void DosSplitLast(const std::string& dosPath, std::string& dir, std::string& name) {
    size_t start = DosHasDrive(dosPath) ? 2 : 0;
    size_t cut = start;
    for (size_t i = dosPath.size(); i > start; --i)
        if (DosIsSep(dosPath[i - 1])) {
            cut = i;
            break;
        }
    dir.assign(dosPath, 0, cut);
    name.assign(dosPath, cut);
}

int DosToHost(const std::string& dosPath, bool mustExist, std::string& hostPath) {
    return DosResolvePath(dosPath, mustExist ? DosLastMustExist : DosLastMayBeNew, hostPath);
}

namespace {

// 1 for a file of this name, 2 for a directory, 0 for nothing.
int WhatExists(const std::string& dosPath) {
    std::string host;
    struct stat st;
    if (DosResolvePath(dosPath, DosLastMustExist, host) != 0 || stat(host.c_str(), &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

}  // namespace

bool DosFileExists(const std::string& dosPath) { return WhatExists(dosPath) == 1; }

bool DosFolderExists(const std::string& dosPath) { return WhatExists(dosPath) == 2; }

int DosFindInHostDir(const std::string& hostDir, const std::string& name, std::string& hostPath) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return ErrBadFileName;
    std::string found;
    struct stat st;
    int r = DosFindEntry(hostDir, name, found, st);
    if (r > 0) return r;
    if (r < 0) return ErrFileNotFound;
    hostPath = DosJoinHost(hostDir, found);
    return 0;
}
