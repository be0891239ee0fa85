#include "dos/append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "dos/dirlock.h"
#include "dos/doserror.h"
#include "dos/dospath.h"
#include "dos/namecache.h"

DosTailNote DosAppendTail;

namespace {

// The directory of the last append, held open so that a record costs one
// openat, one write and one close. A directory relative to the current one
// is kept as its host path instead, so that it always follows the process.
// Its names are in the name cache, its locks between runs in dirlock.
struct AppendDirState {
    bool Valid = false;
    std::string DosDir;    // directory part of the path, as given
    std::string Mapping;   // drive mapping in force when it was resolved
    std::string HostDir;
    int Fd = -1;           // directory handle, -1 for a relative directory
};
AppendDirState AppendDir;

void ForgetAppendDir() {
    DirLockLeave();
    NameCacheClose();
    if (AppendDir.Fd >= 0) close(AppendDir.Fd);
    AppendDir = AppendDirState();
}

// The mutex between runs for one short step; false when there is none, or
// when a stop came while waiting for it (LockStopped).
bool LockStopped = false;
bool LockDir() {
    DirLockResult r = DirLock();
    LockStopped = r == DirStopped;
    return r == DirLocked;
}

void UnlockDir() { DirUnlock(); }

bool OtherRunConverting() { return DirOtherRunConverting(); }

// The directory as the waiting line names it: without its last separator.
std::string FolderText(const std::string& dosDir) {
    std::string f = dosDir;
    if (f.size() > 1 && DosIsSep(f.back()) && f[f.size() - 2] != ':') f.pop_back();
    return f.empty() ? "." : f;
}

// Makes AppendDir the directory of dosDir. Returns 0, a BASIC error code,
// or DosStopped.
int AppendDirReady(const std::string& dosDir) {
    std::string mapping;
    if (DosHasDrive(dosDir)) {
        mapping = DosDriveHostDir(dosDir[0]);
        if (mapping.empty()) return ErrDeviceUnavailable;
    }
    if (AppendDir.Valid && AppendDir.DosDir == dosDir && AppendDir.Mapping == mapping) return 0;
    ForgetAppendDir();
    std::string host;
    int code = DosResolvePath(dosDir, DosLastIsDir, host);
    if (code != 0) return code;
    if (host[0] != '/') {
        struct stat st;
        if (stat(host.c_str(), &st) != 0) return DosErrnoCode(errno, ErrPathNotFound);
        if (!S_ISDIR(st.st_mode)) return ErrPathNotFound;
    } else {
        AppendDir.Fd = open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (AppendDir.Fd < 0) return DosErrnoCode(errno, ErrPathNotFound);
    }
    // Joined first: the names are read once the wait for another run is over.
    if (DirLockJoin(AppendDir.Fd, host, FolderText(dosDir)) == DirStopped) {
        ForgetAppendDir();
        return DosStopped;
    }
    NameCacheOpen(AppendDir.Fd, host);
    AppendDir.Valid = true;
    AppendDir.DosDir = dosDir;
    AppendDir.Mapping = mapping;
    AppendDir.HostDir = host;
    return 0;
}

// A name in the append directory as a host path for open or unlink: the
// name itself beside a directory handle, else joined to the host directory
// (in a buffer kept from record to record).
const char* AppendDirPath(const std::string& name) {
    if (AppendDir.Fd >= 0) return name.c_str();
    static std::string joined;
    const std::string& dir = AppendDir.HostDir;
    if (dir.empty() || dir == ".") {
        joined = name;
    } else {
        joined.assign(dir);
        if (dir.back() != '/') joined += '/';
        joined += name;
    }
    return joined.c_str();
}

// Opens name in the append directory for appending; flags hold the access
// (O_WRONLY, or O_RDWR to look at the file's end, which falls back to
// O_WRONLY for a file that may not be read) and O_CREAT and O_EXCL.
int OpenInAppendDir(const std::string& name, int flags) {
    flags |= O_APPEND | O_CLOEXEC | O_NONBLOCK;
    const char* path = AppendDirPath(name);
    for (;;) {
        int fd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, path, flags, 0666) : open(path, flags, 0666);
        if (fd >= 0 || errno != EINTR) {
            if (fd < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDWR) {
                flags = (flags & ~O_ACCMODE) | O_WRONLY;
                continue;
            }
            return fd;
        }
    }
}

// The stored spelling that the last OpenForAppend opened, and whether it
// made the file.
std::string OpenedName;
bool OpenedNew = false;

// Opens a spelling that is stored, or was: the descriptor, or -1 with errno
// kept; code is set for a failure other than the file having gone (ENOENT),
// which the caller deals with.
int OpenStored(const std::string& spelling, int access, int& code) {
    int fd = OpenInAppendDir(spelling, access);
    if (fd >= 0) {
        OpenedName = spelling;
        return fd;
    }
    if (errno != ENOENT) code = DosErrnoCode(errno, ErrFileNotFound);
    return -1;
}

// A file made just now, while another program made one of the same name in
// another letter case: the other is kept, this one (still empty) goes, so
// that the symbol stays in one file. Returns the descriptor to write to.
int KeepTheOtherSpelling(const std::string& name, int fd, int access, int& code) {
    static std::string other;
    NameCacheCatchUp();  // without a watch: the listing read once more
    if (!NameCacheOtherSpelling(name, other)) return fd;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size != 0) return fd;
    int kept = OpenStored(other, access, code);
    if (kept < 0) {
        OpenedName = name;
        return fd;
    }
    const char* path = AppendDirPath(name);
    if ((AppendDir.Fd >= 0 ? unlinkat(AppendDir.Fd, path, 0) : unlink(path)) != 0) {
        close(kept);
        OpenedName = name;
        return fd;
    }
    NameCacheRemove(name);
    close(fd);
    OpenedNew = false;
    return kept;
}

// The step that must not interleave with another run's: the names brought
// up to date (events, or the listing read again without a watch), then the
// file found is opened or a new one made with the spelling given.
int FindOrCreate(const std::string& name, int access, int& code, bool& retryDir) {
    static std::string stored;
    int fd;
    NameCacheCatchUp();
    for (int look = 0; look < 2 && NameCacheFind(name, stored); ++look) {
        fd = OpenStored(stored, access, code);
        if (fd >= 0 || errno != ENOENT) return fd;
        NameCacheRemove(stored);  // gone since: its event, or a fresh listing, tells the rest
        NameCacheCatchUp();
    }
    fd = OpenInAppendDir(name, access | O_CREAT | O_EXCL);
    if (fd >= 0) {
        NameCacheAdd(name);
        OpenedName = name;
        OpenedNew = true;
        return KeepTheOtherSpelling(name, fd, access, code);
    }
    if (errno == EEXIST) {
        // Made by someone else just now, or a link to nothing.
        fd = OpenInAppendDir(name, access);
        if (fd >= 0) {
            OpenedName = name;
            return fd;
        }
        code = DosErrnoCode(errno, ErrPathFileAccess);
        return -1;
    }
    if (errno == ENOENT) {
        // The directory itself has gone since it was opened.
        retryDir = true;
        code = ErrPathNotFound;
        return -1;
    }
    code = DosErrnoCode(errno, ErrPathNotFound);
    return -1;
}

// Opens name in the append directory: the exact spelling, then a stored one
// that differs in case, then a new file with the spelling given. Returns the
// descriptor (its spelling in OpenedName), or -1 with code set (or
// DosStopped); retryDir asks for a fresh directory. A file that exists
// is opened without a lock; finding that a name is missing and making it is
// one step against other runs, so two runs that spell a symbol differently
// still make one file.
int OpenForAppend(const std::string& name, int access, int& code, bool& retryDir) {
    retryDir = false;
    OpenedNew = false;
    static std::string stored;  // kept from call to call
    int fd;
    bool found = NameCacheFind(name, stored);
    if (NameCacheWatched()) {
        // A miss, or a spelling other than the one asked for: what changed
        // since is applied first.
        if (!found || stored != name) {
            NameCacheCatchUp();
            found = NameCacheFind(name, stored);
        }
        if (found) {
            fd = OpenStored(stored, access, code);
            if (fd >= 0 || errno != ENOENT) return fd;
        }
    } else {
        // Without a watch the names may be old: the spelling asked for
        // first, then one seen at the last look.
        fd = OpenStored(name, access, code);
        if (fd >= 0 || errno != ENOENT) return fd;
        if (found && stored != name) {
            fd = OpenStored(stored, access, code);
            if (fd >= 0 || errno != ENOENT) return fd;
        }
    }
    bool locked = LockDir();
    if (LockStopped) {
        code = DosStopped;
        return -1;
    }
    fd = FindOrCreate(name, access, code, retryDir);
    if (locked) UnlockDir();
    return fd;
}

// Writes a record with one write. After a short write the file is cut back
// to its old length, so that no half record stays.
int WriteRecord(int fd, const std::string& bytes) {
    if (bytes.empty()) return 0;
    ssize_t n;
    do {
        n = write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == (ssize_t)bytes.size()) return 0;
    if (n < 0) {
        int code = DosErrnoCode(errno, ErrDeviceIO);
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

// A record that a killed run was writing: a start like a record's (a double
// quote), shorter than the longest record with its line end, and nothing
// but the printable characters a record is made of (a CR last, where the
// write stopped before its LF).
bool TornRecord(const char* bytes, size_t n) {
    if (n == 0 || n >= DosRecordMax || bytes[0] != '"') return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)bytes[i];
        if (c == '\r' && i + 1 == n) continue;
        if (c < 32 || c > 126) return false;
    }
    return true;
}

// The end of a file: what follows its last line end.
enum TailShape { TailNone, TailTorn, TailOther };
struct TailInfo {
    TailShape Shape = TailNone;
    off_t Size = 0;       // of the file
    size_t Length = 0;    // bytes after the last line end
    char Last = '\n';     // the file's last byte
};

// Looks at a file's end: its last byte, and only when that is no LF the
// bytes after its last line end (at most a record's worth). size < 0 asks
// for the size afresh. A file that cannot be read counts as well ended.
TailInfo ReadTail(int fd, off_t size) {
    TailInfo t;
    if (size < 0) {
        struct stat st;
        if (fstat(fd, &st) != 0) return t;
        size = st.st_size;
    }
    t.Size = size;
    if (size == 0) return t;
    if (pread(fd, &t.Last, 1, size - 1) != 1) {
        t.Last = '\n';
        return t;
    }
    if (t.Last == '\n') return t;
    char window[DosRecordMax];
    size_t want = (size_t)std::min<off_t>(size, (off_t)DosRecordMax);
    if (pread(fd, window, want, size - (off_t)want) != (ssize_t)want) {
        t.Shape = TailOther;  // seen to lack its line end, then unreadable
        return t;
    }
    const char* lf = static_cast<const char*>(memrchr(window, '\n', want));
    size_t start = lf == nullptr ? 0 : (size_t)(lf - window) + 1;
    t.Length = want - start;
    if (lf == nullptr && (size_t)size > want) {
        t.Shape = TailOther;  // longer than any record
        return t;
    }
    t.Shape = TornRecord(window + start, t.Length) ? TailTorn : TailOther;
    return t;
}

// A record after a tail that stays: on a line of its own.
int WriteAfterTail(int fd, const TailInfo& t, const std::string& bytes) {
    std::string line = t.Last == '\r' ? "\n" : "\r\n";
    line += bytes;
    return WriteRecord(fd, line);
}

// The first append to a regular file in this run. A record torn by a killed
// run is cut off first: under the mutex, so that no other run cuts it too,
// and only while no other run converts here, whose record being written it
// could be. Anything else after the last line end stays.
int AppendFirst(int fd, off_t size, const std::string& bytes) {
    TailInfo t = ReadTail(fd, size);
    if (t.Shape == TailNone) return WriteRecord(fd, bytes);
    if (t.Shape == TailOther) return WriteAfterTail(fd, t, bytes);
    if (!LockDir()) {
        // A stop while waiting for the mutex: another run holds it.
        DosAppendTail = {LockStopped ? DosTailLeftBusy : DosTailLeftUnlocked, t.Length};
    } else {
        t = ReadTail(fd, -1);
        if (t.Shape == TailTorn && OtherRunConverting()) {
            DosAppendTail = {DosTailLeftBusy, t.Length};
        } else if (t.Shape == TailTorn) {
            if (ftruncate(fd, t.Size - (off_t)t.Length) == 0) {
                DosAppendTail = {DosTailRepaired, t.Length};
                int code = WriteRecord(fd, bytes);
                UnlockDir();
                return code;
            }
            DosAppendTail = {DosTailLeftUncut, t.Length};
        }
        UnlockDir();
    }
    // Left as it is. Looked at once more just before the write: a tail that
    // has got its line end meanwhile was another run's record being written.
    t = ReadTail(fd, -1);
    if (t.Shape == TailNone) {
        DosAppendTail = DosTailNote{};
        return WriteRecord(fd, bytes);
    }
    return WriteAfterTail(fd, t, bytes);
}

}  // namespace

int DosAppend(const std::string& dosPath, const std::string& bytes) {
    // Kept from call to call: a record costs no allocation here.
    static std::string dosDir, name;
    DosSplitLast(dosPath, dosDir, name);
    if (name.empty() || name == "." || name == "..") {
        // Names a directory, or nothing.
        std::string host;
        int code = DosResolvePath(dosPath, DosLastMustExist, host);
        return code == 0 ? ErrPathFileAccess : code == ErrFileNotFound ? ErrPathNotFound : code;
    }
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos || name.size() > NAME_MAX)
        return ErrBadFileName;
    DosAppendTail = DosTailNote{};
    int fd = -1;
    int code = 0;
    bool first = false;  // the first append to this file in the run: its end is looked at
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        code = AppendDirReady(dosDir);
        if (code != 0) break;
        first = !NameCacheChecked(name);
        bool retryDir = false;
        fd = OpenForAppend(name, first ? O_RDWR : O_WRONLY, code, retryDir);
        if (fd < 0 && !retryDir) break;
        if (fd < 0) ForgetAppendDir();
    }
    if (fd < 0) return code;
    if (first && OpenedName != name && NameCacheChecked(OpenedName)) first = false;
    if (first) NameCacheMarkChecked(OpenedName);
    off_t size = 0;
    if (first && !OpenedNew) {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            first = false;
        } else if (!S_ISREG(st.st_mode)) {
            // Only a file has an end to look at; anything else is written
            // to as it always was.
            close(fd);
            fd = OpenInAppendDir(OpenedName, O_WRONLY);
            if (fd < 0) return DosErrnoCode(errno, ErrFileNotFound);
            first = false;
        } else {
            size = st.st_size;
        }
    }
    code = first && !OpenedNew ? AppendFirst(fd, size, bytes) : WriteRecord(fd, bytes);
    if (close(fd) != 0 && code == 0 && errno != EINTR) code = DosErrnoCode(errno, ErrDeviceIO);
    return code;
}

void DosEndAppends() { ForgetAppendDir(); }
