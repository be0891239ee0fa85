#include "console/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/errtrap.h"

namespace {

constexpr size_t DosReadBuffer = 64 * 1024;

// What the last component of a path must be.
enum LastRule { LastMustExist, LastMayBeNew, LastIsDir };

// Files open for reading, for DosCloseAll. Never destroyed, so that a
// DosFile that goes away at the program's exit can still leave it.
std::vector<DosFile*>& OpenFiles() {
    static auto* files = new std::vector<DosFile*>;
    return *files;
}

// The directory of the last append, held open so that a record costs one
// openat, one write and one close. A directory relative to the current one
// is kept as its host path instead, so that it always follows the process.
struct AppendDirState {
    bool Valid = false;
    std::string DosDir;    // directory part of the path, as given
    std::string Mapping;   // drive mapping in force when it was resolved
    std::string HostDir;
    int Fd = -1;           // O_PATH handle, -1 for a relative directory
    // Names holds what the directory held at its change time ScanTime. It
    // tells that a name is new without reading the directory again only
    // while Trusted: a scan made in the same clock tick as a change that
    // came before it could miss one that comes just after.
    bool Trusted = false;
    struct timespec ScanTime = {};
    std::unordered_map<std::string, std::string> Names;  // upper case -> stored spelling
};
AppendDirState AppendDir;

bool IsSep(char c) { return c == '\\' || c == '/'; }

char Fold(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

std::string FoldText(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = Fold(c);
    return out;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    std::string fa = FoldText(a), fb = FoldText(b);
    if (fa != fb) return fa < fb;
    return a < b;
}

bool HasDrive(const std::string& dosPath) {
    return dosPath.size() >= 2 && dosPath[1] == ':' &&
           ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'));
}

// The host directory of a drive letter, "" when the drive has none.
std::string DriveMapping(char letter) {
    std::string name = "RAVLET_DRIVE_";
    name += Fold(letter);
    const char* value = getenv(name.c_str());
    if (value == nullptr || *value == '\0') {
        name.back() = letter;
        value = getenv(name.c_str());
    }
    return value == nullptr ? std::string() : std::string(value);
}

std::string JoinHost(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string JoinParts(const std::string& base, const std::vector<std::string>& parts) {
    std::string out = base;
    for (const std::string& p : parts) out = JoinHost(out, p);
    return out.empty() ? std::string(".") : out;
}

int ErrnoCode(int e, int notFound) {
    switch (e) {
    case ENOENT: return notFound;
    case ENOTDIR: return ErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return ErrPermissionDenied;
    case EISDIR: return ErrPathFileAccess;
    case ENAMETOOLONG: return ErrBadFileName;
    case EMFILE:
    case ENFILE: return ErrTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrDiskFull;
    case EIO: return ErrDeviceIO;
    // Only a FIFO without a reader, a socket or a device node with nothing
    // behind it gives these on open.
    case ENXIO:
    case ENODEV: return ErrBadFileMode;
    default: return ErrPathFileAccess;
    }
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
        if (SameNoCase(n, name)) found.push_back(n);
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// Finds name in dir: 0 with the stored spelling, -1 when nothing matches, or
// a BASIC error code when the directory cannot be searched.
int FindEntry(const std::string& dir, const std::string& name, std::string& found, struct stat& st) {
    if (stat(JoinHost(dir, name).c_str(), &st) == 0) {
        found = name;
        return 0;
    }
    if (errno != ENOENT) return ErrnoCode(errno, ErrFileNotFound);
    for (const std::string& v : CaseVariants(dir, name)) {
        if (stat(JoinHost(dir, v).c_str(), &st) == 0) {
            found = v;
            return 0;
        }
    }
    return -1;
}

// The one mapping from a DOS path to a host path. ".." never climbs above a
// drive's directory or the host root; in a path relative to the current
// directory it may, as it does on the host.
int ResolvePath(const std::string& dosPath, LastRule rule, std::string& hostPath) {
    if (dosPath.empty() && rule != LastIsDir) return ErrBadFileName;
    if (dosPath.find('\0') != std::string::npos) return ErrBadFileName;
    size_t at = 0;
    std::string base;
    bool fixedFloor = false;
    if (HasDrive(dosPath)) {
        base = DriveMapping(dosPath[0]);
        if (base.empty()) return ErrDeviceUnavailable;
        struct stat st;
        if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ErrDeviceUnavailable;
        fixedFloor = true;
        at = 2;
    } else if (!dosPath.empty() && IsSep(dosPath[0])) {
        base = "/";
        fixedFloor = true;
    }
    // A colon has no place in a DOS name after the drive.
    if (dosPath.find(':', at) != std::string::npos) return ErrBadFileName;

    std::vector<std::string> comps;
    std::string cur;
    for (size_t i = at; i < dosPath.size(); ++i) {
        if (IsSep(dosPath[i])) {
            if (!cur.empty()) comps.push_back(cur);
            cur.clear();
        } else {
            cur += dosPath[i];
        }
    }
    if (!cur.empty()) comps.push_back(cur);
    // A path that ends in a separator names a directory.
    bool lastIsName = !dosPath.empty() && dosPath.size() > at && !IsSep(dosPath.back()) && rule != LastIsDir;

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
        int r = FindEntry(JoinParts(base, parts), c, found, st);
        if (r > 0) return r;
        if (last) {
            if (r < 0) {
                if (rule == LastMustExist) return ErrFileNotFound;
                found = c;  // a new file keeps the spelling given
            }
            parts.push_back(found);
            break;
        }
        if (r < 0 || !S_ISDIR(st.st_mode)) return ErrPathNotFound;
        parts.push_back(found);
    }
    std::string out = JoinParts(base, parts);
    if (out.size() >= PATH_MAX) return ErrBadFileName;
    hostPath = out;
    return 0;
}

// Splits a path into its directory part (drive and separators included) and
// its last component.
void SplitLast(const std::string& dosPath, std::string& dir, std::string& name) {
    size_t start = HasDrive(dosPath) ? 2 : 0;
    size_t cut = start;
    for (size_t i = dosPath.size(); i > start; --i)
        if (IsSep(dosPath[i - 1])) {
            cut = i;
            break;
        }
    dir.assign(dosPath, 0, cut);
    name.assign(dosPath, cut);
}

void ForgetAppendDir() {
    if (AppendDir.Fd >= 0) close(AppendDir.Fd);
    AppendDir = AppendDirState();
}

// Makes AppendDir the directory of dosDir. Returns 0 or a BASIC error code.
int AppendDirReady(const std::string& dosDir) {
    std::string mapping;
    if (HasDrive(dosDir)) {
        mapping = DriveMapping(dosDir[0]);
        if (mapping.empty()) return ErrDeviceUnavailable;
    }
    if (AppendDir.Valid && AppendDir.DosDir == dosDir && AppendDir.Mapping == mapping) return 0;
    ForgetAppendDir();
    std::string host;
    int code = ResolvePath(dosDir, LastIsDir, host);
    if (code != 0) return code;
    if (host[0] != '/') {
        struct stat st;
        if (stat(host.c_str(), &st) != 0) return ErrnoCode(errno, ErrPathNotFound);
        if (!S_ISDIR(st.st_mode)) return ErrPathNotFound;
    } else {
        AppendDir.Fd = open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (AppendDir.Fd < 0) return ErrnoCode(errno, ErrPathNotFound);
    }
    AppendDir.Valid = true;
    AppendDir.DosDir = dosDir;
    AppendDir.Mapping = mapping;
    AppendDir.HostDir = host;
    return 0;
}

int OpenInAppendDir(const std::string& name, int flags) {
    flags |= O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    const char* path = name.c_str();
    if (AppendDir.Fd < 0) {
        // The same text as JoinHost, in a buffer kept from record to record.
        static std::string joined;
        const std::string& dir = AppendDir.HostDir;
        if (dir.empty() || dir == ".") {
            joined = name;
        } else {
            joined.assign(dir);
            if (dir.back() != '/') joined += '/';
            joined += name;
        }
        path = joined.c_str();
    }
    for (;;) {
        int fd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, path, flags, 0666) : open(path, flags, 0666);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The append directory's last change (entries made, removed or renamed).
bool AppendDirTime(struct timespec& when) {
    struct stat st;
    int r = AppendDir.Fd >= 0 ? fstat(AppendDir.Fd, &st) : stat(AppendDir.HostDir.c_str(), &st);
    if (r != 0) return false;
    when = st.st_mtim;
    return true;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when the names of the last scan still tell what the directory holds.
bool AppendNamesCurrent() {
    struct timespec now;
    return AppendDir.Trusted && AppendDirTime(now) && SameTime(now, AppendDir.ScanTime);
}

// Reads the append directory afresh into AppendDir.Names.
void ScanAppendDir() {
    AppendDir.Names.clear();
    // The change time is taken first, so that a change while reading shows.
    AppendDir.Trusted = AppendDirTime(AppendDir.ScanTime);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long long ageMs = (long long)(now.tv_sec - AppendDir.ScanTime.tv_sec) * 1000 +
                      (now.tv_nsec - AppendDir.ScanTime.tv_nsec) / 1000000;
    if (ageMs < 20) AppendDir.Trusted = false;
    int fd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : open(AppendDir.HostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        AppendDir.Trusted = false;
        return;
    }
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        close(fd);
        return;
    }
    while (dirent* ent = readdir(d)) {
        std::string n = ent->d_name;
        if (n == "." || n == "..") continue;
        auto [it, added] = AppendDir.Names.emplace(FoldText(n), n);
        if (!added && n < it->second) it->second = n;
    }
    closedir(d);
}

// Opens name in the append directory: the exact spelling, then a stored one
// that differs in case, then a new file with the spelling given. Returns the
// descriptor, or -1 with code set; retryDir asks for a fresh directory.
int OpenForAppend(const std::string& name, int& code, bool& retryDir) {
    retryDir = false;
    static std::string key;  // kept from call to call
    key.assign(name);
    for (char& c : key) c = Fold(c);
    int fd;
    // A name that was not there at the last look, in a directory that has
    // not changed since, is new: it is made at once. Asking for it first
    // would cost a search of the directory that must fail.
    bool knownNew = AppendDir.Trusted && AppendDir.Names.find(key) == AppendDir.Names.end() &&
                    AppendNamesCurrent();
    if (!knownNew) {
        fd = OpenInAppendDir(name, 0);
        if (fd >= 0) return fd;
        if (errno != ENOENT) {
            code = ErrnoCode(errno, ErrFileNotFound);
            return -1;
        }
    }
    // Another spelling, or a new file. The names of the last scan hold while
    // the directory has not changed since, so a big directory is not read
    // again for every new file.
    bool fresh = knownNew;
    if (!knownNew && !AppendNamesCurrent()) {
        ScanAppendDir();
        fresh = true;
    }
    for (;;) {
        auto it = AppendDir.Names.find(key);
        if (it == AppendDir.Names.end() || it->second == name) break;  // a new file
        fd = OpenInAppendDir(it->second, 0);
        if (fd >= 0) return fd;
        if (errno != ENOENT) {
            code = ErrnoCode(errno, ErrFileNotFound);
            return -1;
        }
        if (fresh) break;
        ScanAppendDir();  // that spelling has gone since: read afresh, once
        fresh = true;
    }
    fd = OpenInAppendDir(name, O_CREAT | O_EXCL);
    if (fd >= 0) {
        // The names stay current: the one change is this file. Only a
        // change by another process in the same instant could go unseen.
        AppendDir.Names[key] = name;
        AppendDir.Trusted = AppendDirTime(AppendDir.ScanTime);
        return fd;
    }
    if (errno == EEXIST) {
        // Made by someone else just now, or a link to nothing.
        fd = OpenInAppendDir(name, 0);
        if (fd >= 0) return fd;
        code = ErrnoCode(errno, ErrPathFileAccess);
        return -1;
    }
    if (errno == ENOENT) {
        // The directory itself has gone since it was opened.
        retryDir = true;
        code = ErrPathNotFound;
        return -1;
    }
    code = ErrnoCode(errno, ErrPathNotFound);
    return -1;
}

// Writes a record with one write. A record is never left half there: after
// a short write the file is cut back to its old length.
int WriteRecord(int fd, const std::string& bytes) {
    if (bytes.empty()) return 0;
    ssize_t n;
    do {
        n = write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == (ssize_t)bytes.size()) return 0;
    if (n < 0) {
        int code = ErrnoCode(errno, ErrDeviceIO);
        return code == ErrPathFileAccess ? ErrDeviceIO : code;
    }
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end >= n) {
        if (ftruncate(fd, end - n) != 0) {
            // Nothing more can be done; the short record stays.
        }
    }
    return ErrDiskFull;
}

bool FillBuffer(DosFile& file) {
    if (file.SourceDone || file.Fd < 0) return false;
    if (file.Buffer.size() != DosReadBuffer) file.Buffer.resize(DosReadBuffer);
    for (;;) {
        ssize_t n = read(file.Fd, file.Buffer.data(), file.Buffer.size());
        if (n > 0) {
            file.Pos = 0;
            file.Len = (size_t)n;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Not an end: the caller must tell the two apart.
            int code = ErrnoCode(errno, ErrDeviceIO);
            file.ReadError = code == ErrPathFileAccess ? ErrDeviceIO : code;
            ERRTRAP(file.ReadError);
        }
        file.SourceDone = true;
        file.Pos = file.Len = 0;
        return false;
    }
}

// Passes the LF of a CR LF whose CR ended the last line; true when a byte
// of a further line is waiting.
bool MoreBytes(DosFile& file) {
    for (;;) {
        if (file.Pos == file.Len && !FillBuffer(file)) return false;
        if (file.LastWasCR) {
            file.LastWasCR = false;
            if (file.Buffer[file.Pos] == '\n') {
                ++file.Pos;
                continue;
            }
        }
        return true;
    }
}

}  // namespace

int DosToHost(const std::string& dosPath, bool mustExist, std::string& hostPath) {
    return ResolvePath(dosPath, mustExist ? LastMustExist : LastMayBeNew, hostPath);
}

DosFile::~DosFile() { DosClose(*this); }

bool DosOpenRead(const std::string& dosPath, DosFile& file) {
    DosClose(file);
    std::string host;
    int code = ResolvePath(dosPath, LastMustExist, host);
    if (code != 0) {
        ERRTRAP(code);
        return false;
    }
    // O_NONBLOCK: a FIFO without a writer must not hold the program in
    // open(); what it is shows in fstat before anything is read.
    int fd;
    do {
        fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        ERRTRAP(ErrnoCode(errno, ErrFileNotFound));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        close(fd);
        ERRTRAP(dir ? ErrPathFileAccess : ErrBadFileMode);
        return false;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.Fd = fd;
    OpenFiles().push_back(&file);
    return true;
}

bool DosReadLine(DosFile& file, std::string& line) {
    line.clear();
    file.LineTruncated = false;
    file.LineEnded = false;
    if (!MoreBytes(file)) return false;
    for (;;) {
        const char* begin = file.Buffer.data() + file.Pos;
        const char* end = file.Buffer.data() + file.Len;
        // The first LF, then any CR before it: two quick scans.
        const char* p = static_cast<const char*>(std::memchr(begin, '\n', (size_t)(end - begin)));
        if (p == nullptr) p = end;
        if (const char* cr = static_cast<const char*>(std::memchr(begin, '\r', (size_t)(p - begin)))) p = cr;
        size_t take = (size_t)(p - begin);
        size_t room = DosLineKeep - line.size();
        if (take > room) {
            file.LineTruncated = true;
            take = room;
        }
        line.append(begin, take);
        if (p < end) {
            file.LastWasCR = *p == '\r';
            file.Pos = (size_t)(p - file.Buffer.data()) + 1;
            file.LineEnded = true;
            ++file.LinesRead;
            return true;
        }
        file.Pos = file.Len;
        if (!FillBuffer(file)) {
            if (file.ReadError != 0) {
                // Cut by the failure, not by the end of the file.
                line.clear();
                return false;
            }
            ++file.LinesRead;
            return true;  // a last line without a line end
        }
    }
}

bool DosAtEnd(DosFile& file) { return !MoreBytes(file); }

void DosClose(DosFile& file) {
    if (file.Fd >= 0) close(file.Fd);
    std::vector<DosFile*>& files = OpenFiles();
    files.erase(std::remove(files.begin(), files.end(), &file), files.end());
    file.Fd = -1;
    std::vector<char>().swap(file.Buffer);
    file.Pos = file.Len = 0;
    file.SourceDone = false;
    file.LastWasCR = false;
    file.LineTruncated = false;
    file.LineEnded = false;
    file.LinesRead = 0;
    file.ReadError = 0;
}

bool DosAppend(const std::string& dosPath, const std::string& bytes) {
    // Kept from call to call: a record costs no allocation here.
    static std::string dosDir, name;
    SplitLast(dosPath, dosDir, name);
    if (name.empty() || name == "." || name == "..") {
        // Names a directory, or nothing.
        std::string host;
        int code = ResolvePath(dosPath, LastMustExist, host);
        ERRTRAP(code == 0 ? ErrPathFileAccess : code == ErrFileNotFound ? ErrPathNotFound : code);
        return false;
    }
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos || name.size() > NAME_MAX) {
        ERRTRAP(ErrBadFileName);
        return false;
    }
    int fd = -1;
    int code = 0;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        code = AppendDirReady(dosDir);
        if (code != 0) break;
        bool retryDir = false;
        fd = OpenForAppend(name, code, retryDir);
        if (fd < 0 && !retryDir) break;
        if (fd < 0) ForgetAppendDir();
    }
    if (fd < 0) {
        ERRTRAP(code);
        return false;
    }
    code = WriteRecord(fd, bytes);
    if (close(fd) != 0 && code == 0 && errno != EINTR) code = ErrnoCode(errno, ErrDeviceIO);
    if (code != 0) {
        ERRTRAP(code);
        return false;
    }
    return true;
}

bool DosFileExists(const std::string& dosPath) {
    std::string host;
    if (ResolvePath(dosPath, LastMustExist, host) != 0) return false;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Compares one field (name or extension) as DOS does: "*" takes the rest of
// the field, "?" one character or the blank past the field's end.
static bool WildField(const std::string& pat, const std::string& text) {
    for (size_t i = 0;; ++i) {
        if (i == pat.size()) return i >= text.size();
        if (pat[i] == '*') return true;
        if (pat[i] == '?') continue;
        if (i >= text.size() || Fold(pat[i]) != Fold(text[i])) return false;
    }
}

static void SplitExt(const std::string& name, std::string& base, std::string& ext) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        ext.clear();
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

bool DosWildMatch(const std::string& pattern, const std::string& name) {
    std::string pb, pe, nb, ne;
    SplitExt(pattern, pb, pe);
    SplitExt(name, nb, ne);
    return WildField(pb, nb) && WildField(pe, ne);
}

bool DosListMatches(const std::string& dosPattern, std::vector<std::string>& names) {
    std::string dosDir, pattern;
    SplitLast(dosPattern, dosDir, pattern);
    if (pattern.empty()) pattern = "*.*";
    if (pattern.find(':') != std::string::npos || pattern.find('\0') != std::string::npos) {
        ERRTRAP(ErrBadFileName);
        return false;
    }
    std::string host;
    int code = ResolvePath(dosDir, LastIsDir, host);
    if (code != 0) {
        ERRTRAP(code);
        return false;
    }
    int dfd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        ERRTRAP(ErrnoCode(errno, ErrPathNotFound));
        return false;
    }
    DIR* d = fdopendir(dfd);
    if (d == nullptr) {
        close(dfd);
        ERRTRAP(ErrTooManyFiles);
        return false;
    }
    std::vector<std::string> found;
    // Names starting with "." are hidden on the host; only a pattern that
    // starts with one shows them.
    bool showHidden = pattern[0] == '.';
    while (dirent* ent = readdir(d)) {
        std::string n = ent->d_name;
        if (n == "." || n == "..") continue;
        if (n[0] == '.' && !showHidden) continue;
        if (!DosWildMatch(pattern, n)) continue;
        struct stat st;
        if (fstatat(dirfd(d), n.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(n);
    }
    closedir(d);
    if (found.empty()) {
        ERRTRAP(ErrFileNotFound);
        return false;
    }
    std::sort(found.begin(), found.end(), LessNoCase);
    names = std::move(found);
    return true;
}

int DosFindInHostDir(const std::string& hostDir, const std::string& name, std::string& hostPath) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return ErrBadFileName;
    std::string found;
    struct stat st;
    int r = FindEntry(hostDir, name, found, st);
    if (r > 0) return r;
    if (r < 0) return ErrFileNotFound;
    hostPath = JoinHost(hostDir, found);
    return 0;
}

std::string DosDriveHostDir(char letter) { return DriveMapping(letter); }

void DosCloseAll() {
    while (!OpenFiles().empty()) DosClose(*OpenFiles().back());
}
