#include "dos/append.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "base/errtrap.h"
#include "dos/doserror.h"
#include "dos/dospath.h"
#include "dos/fileend.h"

DosTailNote DosAppendTail;
bool DosAppendSkipped = false;

namespace {

// A file change made less than this long after a look at the directory may
// share that look's time stamp: a clock tick, or (for a file system that
// keeps whole seconds, seen by a stamp of no nanoseconds) two seconds.
long StampMarginMs(const struct timespec& stamp) { return stamp.tv_nsec == 0 ? 2000 : 20; }

// The directory of the last append, held open so that a record costs one
// openat, one write and one close. A directory relative to the current one
// is kept as its host path instead, so that it always follows the process.
struct AppendDirState {
    bool Valid = false;
    std::string DosDir;    // directory part of the path, as given
    std::string Mapping;   // drive mapping in force when it was resolved
    std::string HostDir;
    int Fd = -1;           // directory handle, -1 for a relative directory
    // The directory open for reading, for the locks between runs (-1 when it
    // cannot be opened or locked). A run holds a shared OFD lock on its byte
    // 0 while it converts; flock on it guards the short steps that must not
    // interleave with another run's: making a file, cutting a torn record.
    int LockFd = -1;
    // Names holds what the directory held at its change time ScanTime. It
    // tells that a name is new without reading the directory again only
    // while Trusted: a scan made in the same clock tick as a change that
    // came before it could miss one that comes just after, and a file made
    // while another run converts here may share its time stamp with one
    // that run makes.
    bool Trusted = false;
    struct timespec ScanTime = {};
    std::unordered_map<std::string, std::string> Names;  // upper case -> stored spelling
    // Files whose end this run has looked at (their stored spelling).
    std::unordered_set<std::string> Checked;
};
AppendDirState AppendDir;

void ForgetAppendDir() {
    // Closing the lock handle ends this run's lock on the directory.
    if (AppendDir.LockFd >= 0) close(AppendDir.LockFd);
    if (AppendDir.Fd >= 0) close(AppendDir.Fd);
    AppendDir = AppendDirState();
    FileEndForget();
}

// The append directory's last change (entries made, removed or renamed).
bool AppendDirTime(struct timespec& when) {
    struct stat st;
    int r = AppendDir.Fd >= 0 ? fstat(AppendDir.Fd, &st) : stat(AppendDir.HostDir.c_str(), &st);
    if (r != 0) return false;
    when = st.st_mtim;
    return true;
}

long long MsSince(const struct timespec& then) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (long long)(now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

// The mutex between runs for one short step; false when there is none.
bool LockDir() {
    if (AppendDir.LockFd < 0) return false;
    while (flock(AppendDir.LockFd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

void UnlockDir() { flock(AppendDir.LockFd, LOCK_UN); }

// Does another run hold its lock on the directory? This run's own does not
// count. When it cannot be told, the answer is yes.
bool OtherRunConverting() {
    if (AppendDir.LockFd < 0) return true;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    if (fcntl(AppendDir.LockFd, F_OFD_GETLK, &probe) != 0) return true;
    return probe.l_type != F_UNLCK;
}

// Takes this run's shared lock on the directory, at its first append there.
// It is taken under the mutex, so a run that has just made a file either
// saw this one or has let go of the mutex; in that case this run waits, if
// that run is still converting here, until a file it makes can no longer
// share a time stamp with that run's last one (see OpenForAppend). Without
// the lock the directory is used all the same; torn records in it are left.
void JoinDirRuns() {
    if (AppendDir.LockFd < 0) return;
    bool joined = false;
    if (LockDir()) {
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        joined = fcntl(AppendDir.LockFd, F_OFD_SETLK, &lock) == 0;
        struct timespec changed;
        if (joined && OtherRunConverting() && AppendDirTime(changed)) {
            long long age = MsSince(changed), margin = StampMarginMs(changed);
            long long wait = age < 0 ? margin : age < margin ? margin - age : 0;
            if (wait > 0) usleep((useconds_t)(wait * 1000));
        }
        UnlockDir();
    }
    if (!joined) {
        close(AppendDir.LockFd);
        AppendDir.LockFd = -1;
    }
}

// Makes AppendDir the directory of dosDir. Returns 0 or a BASIC error code.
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
        AppendDir.LockFd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        AppendDir.Fd = open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (AppendDir.Fd < 0) return DosErrnoCode(errno, ErrPathNotFound);
        AppendDir.LockFd = openat(AppendDir.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    AppendDir.Valid = true;
    AppendDir.DosDir = dosDir;
    AppendDir.Mapping = mapping;
    AppendDir.HostDir = host;
    JoinDirRuns();
    return 0;
}

// Opens name in the append directory for appending; flags hold the access
// (O_WRONLY, or O_RDWR to look at the file's end, which falls back to
// O_WRONLY for a file that may not be read) and O_CREAT and O_EXCL.
int OpenInAppendDir(const std::string& name, int flags) {
    flags |= O_APPEND | O_CLOEXEC | O_NONBLOCK;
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
        if (fd >= 0 || errno != EINTR) {
            if (fd < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDWR) {
                flags = (flags & ~O_ACCMODE) | O_WRONLY;
                continue;
            }
            return fd;
        }
    }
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
    AppendDir.Trusted =
        AppendDirTime(AppendDir.ScanTime) && MsSince(AppendDir.ScanTime) >= StampMarginMs(AppendDir.ScanTime);
    int fd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : open(AppendDir.HostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        AppendDir.Trusted = false;
        return;
    }
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        close(fd);
        AppendDir.Trusted = false;
        return;
    }
    while (dirent* ent = readdir(d)) {
        std::string n = ent->d_name;
        if (n == "." || n == "..") continue;
        auto [it, added] = AppendDir.Names.emplace(DosFoldText(n), n);
        if (!added && n < it->second) it->second = n;
    }
    closedir(d);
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

// The step that must not interleave with another run's: the name is looked
// up in a listing that is current (read again unless it certainly is), then
// the file found is opened or a new one made with the spelling given.
int FindOrCreate(const std::string& name, const std::string& key, int access, int& code, bool& retryDir) {
    bool fresh = false;
    if (!AppendNamesCurrent()) {
        ScanAppendDir();
        fresh = true;
    }
    int fd;
    for (;;) {
        auto it = AppendDir.Names.find(key);
        if (it == AppendDir.Names.end()) break;  // a new file
        fd = OpenStored(it->second, access, code);
        if (fd >= 0 || errno != ENOENT) return fd;
        if (fresh) {
            AppendDir.Names.erase(it);  // gone since the scan
            break;
        }
        ScanAppendDir();  // that spelling has gone since: read afresh, once
        fresh = true;
    }
    fd = OpenInAppendDir(name, access | O_CREAT | O_EXCL);
    if (fd >= 0) {
        // The names stay current: the one change is this file, unless
        // another run converts here, which may make a file in the same clock
        // tick once the mutex is free. (A run that comes later waits for a
        // later tick before it makes any.)
        AppendDir.Names[key] = name;
        AppendDir.Trusted = AppendDirTime(AppendDir.ScanTime) && !OtherRunConverting();
        OpenedName = name;
        OpenedNew = true;
        return fd;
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
// descriptor (its spelling in OpenedName), or -1 with code set; retryDir
// asks for a fresh directory. A file that exists is opened without a lock;
// finding that a name is missing and making it is one step against other
// runs, so two runs that spell a symbol differently still make one file.
int OpenForAppend(const std::string& name, int access, int& code, bool& retryDir) {
    retryDir = false;
    OpenedNew = false;
    static std::string key;  // kept from call to call
    key.assign(name);
    for (char& c : key) c = DosFold(c);
    int fd;
    // A name that was not there at the last look, in a directory that has
    // not changed since, is new: asking for it first would cost a search of
    // the directory that must fail.
    bool knownNew = AppendDir.Trusted && AppendDir.Names.find(key) == AppendDir.Names.end() &&
                    AppendNamesCurrent();
    if (!knownNew) {
        fd = OpenStored(name, access, code);
        if (fd >= 0 || errno != ENOENT) return fd;
        // Another spelling seen at the last look: a big directory is not
        // read again for every file. A file found there is the one to use,
        // even when the names no longer tell all the directory holds.
        auto it = AppendDir.Names.find(key);
        if (it != AppendDir.Names.end() && it->second != name) {
            fd = OpenStored(it->second, access, code);
            if (fd >= 0 || errno != ENOENT) return fd;
        }
    }
    bool locked = LockDir();
    fd = FindOrCreate(name, key, access, code, retryDir);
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

// The file's end has a mark or a tail that this write would change: cut
// off, or a record torn in its volume finished.
bool Finishes(const FileEndTail& t, const std::string& bytes) {
    return t.Shape == FileEndDoubtful && !t.Mark && bytes.size() > t.Bytes.size() &&
           bytes.compare(0, t.Bytes.size(), t.Bytes) == 0;
}

bool ChangesEnd(const FileEndTail& t, const std::string& bytes) {
    return t.Mark || t.Shape == FileEndTorn || Finishes(t, bytes);
}

// Why a change to the end was left undone.
void NoteLeft(const FileEndTail& t, DosTailKind why) {
    if (t.Mark) DosAppendTail.Mark = why;
    if (t.Shape == FileEndTorn) {
        DosAppendTail.Kind = why;
        DosAppendTail.Bytes = t.Bytes.size();
    }
}

// A record after a tail that stays: on a line of its own. A whole record
// there gets its line end.
int WriteAfterTail(int fd, const FileEndTail& t, const std::string& bytes) {
    if (t.Shape == FileEndNone && !t.Mark) return WriteRecord(fd, bytes);
    if (!t.Mark && (t.Shape == FileEndWhole || t.Shape == FileEndDoubtful)) {
        DosAppendTail.Kind = DosTailCompleted;
        DosAppendTail.Bytes = t.Bytes.size();
    }
    std::string line = !t.Mark && t.Last == '\r' ? "\n" : "\r\n";
    line += bytes;
    return WriteRecord(fd, line);
}

// The end changed under the mutex, while no other run converts here: the
// mark removed, a torn record cut off or finished.
int MendEnd(int fd, FileEndTail t, const std::string& bytes) {
    if (t.Mark) {
        if (ftruncate(fd, t.Size - 1) != 0) {
            DosAppendTail.Mark = DosTailLeftUncut;
            return WriteAfterTail(fd, t, bytes);
        }
        // What stood before a mark was not torn by a kill.
        DosAppendTail.Mark = DosTailRepaired;
        t.Mark = false;
        t.Size -= 1;
        if (t.Shape == FileEndDoubtful) t.Shape = FileEndWhole;
        return WriteAfterTail(fd, t, bytes);
    }
    if (t.Shape == FileEndTorn) {
        if (ftruncate(fd, t.Size - (off_t)t.Bytes.size()) == 0) {
            DosAppendTail.Kind = DosTailRepaired;
            DosAppendTail.Bytes = t.Bytes.size();
            return WriteRecord(fd, bytes);
        }
        NoteLeft(t, DosTailLeftUncut);
        return WriteAfterTail(fd, t, bytes);
    }
    if (Finishes(t, bytes)) {
        DosAppendTail.Kind = DosTailFinished;
        DosAppendTail.Bytes = t.Bytes.size();
        return WriteRecord(fd, bytes.substr(t.Bytes.size()));
    }
    return WriteAfterTail(fd, t, bytes);
}

// The run's first write to a file whose end was seen as t (see
// dos/fileend.h for what is done with it). The end is changed under the
// mutex, so that no other run changes it too, and only while no other run
// converts here, whose record being written a torn one could be.
int AppendMended(int fd, FileEndTail t, const std::string& bytes) {
    if (!ChangesEnd(t, bytes)) return WriteAfterTail(fd, t, bytes);
    if (!LockDir()) {
        NoteLeft(t, DosTailLeftUnlocked);
    } else {
        t = ReadFileEndTail(fd, -1);
        if (ChangesEnd(t, bytes) && OtherRunConverting()) {
            NoteLeft(t, DosTailLeftBusy);
        } else if (ChangesEnd(t, bytes)) {
            int code = MendEnd(fd, t, bytes);
            UnlockDir();
            return code;
        }
        UnlockDir();
    }
    // Left as it is. Looked at once more just before the write: a tail that
    // has got its line end meanwhile was another run's record being written.
    t = ReadFileEndTail(fd, -1);
    if (t.Shape == FileEndNone && !t.Mark) DosAppendTail = DosTailNote{};
    return WriteAfterTail(fd, t, bytes);
}

// Whether fd may be read.
bool Readable(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
}

// Appends bytes; with once, a record its file held before this run is not
// appended again.
bool AppendBytes(const std::string& dosPath, const std::string& bytes, bool once) {
    // Kept from call to call: a record costs no allocation here.
    static std::string dosDir, name;
    DosAppendSkipped = false;
    DosSplitLast(dosPath, dosDir, name);
    if (name.empty() || name == "." || name == "..") {
        // Names a directory, or nothing.
        std::string host;
        int code = DosResolvePath(dosPath, DosLastMustExist, host);
        ERRTRAP(code == 0 ? ErrPathFileAccess : code == ErrFileNotFound ? ErrPathNotFound : code);
        return false;
    }
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos || name.size() > NAME_MAX) {
        ERRTRAP(ErrBadFileName);
        return false;
    }
    DosAppendTail = DosTailNote{};
    int fd = -1;
    int code = 0;
    bool first = false;  // the first append to this file in the run: its end is looked at
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        code = AppendDirReady(dosDir);
        if (code != 0) break;
        first = AppendDir.Checked.find(name) == AppendDir.Checked.end();
        bool retryDir = false;
        fd = OpenForAppend(name, first ? O_RDWR : O_WRONLY, code, retryDir);
        if (fd < 0 && !retryDir) break;
        if (fd < 0) ForgetAppendDir();
    }
    if (fd < 0) {
        ERRTRAP(code);
        return false;
    }
    if (first && OpenedName != name && AppendDir.Checked.count(OpenedName) != 0) first = false;
    if (first) AppendDir.Checked.insert(OpenedName);
    FileEndState& end = FileEndOf(OpenedName);
    FileEndTail seen;  // the end, when looked at in this call
    bool looked = false;
    if (first) {
        end = FileEndState{};
        end.Written = true;  // unless there is an end to look at
        if (OpenedNew) end.Readable = true;  // holds nothing
    }
    if (first && !OpenedNew) {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            // Written to as it always was.
        } else if (!S_ISREG(st.st_mode)) {
            // Only a file has an end to look at; anything else is written
            // to as it always was.
            close(fd);
            fd = OpenInAppendDir(OpenedName, O_WRONLY);
            if (fd < 0) {
                ERRTRAP(DosErrnoCode(errno, ErrFileNotFound));
                return false;
            }
        } else {
            seen = ReadFileEndTail(fd, st.st_size);
            looked = true;
            FileEndSeed(end, seen);
            end.Written = false;
        }
    }
    if (once && end.Readable) {
        if (FileEndWantsRead(end, bytes)) {
            int rfd = Readable(fd) ? fd : OpenInAppendDir(OpenedName, O_RDONLY);
            if (rfd >= 0) {
                FileEndReadBack(rfd, end, bytes);
                if (rfd != fd) close(rfd);
            } else {
                end.Readable = false;  // cannot tell: appended as always
            }
        }
        if (FileEndTake(end, bytes)) {
            DosAppendSkipped = true;
            close(fd);
            return true;
        }
    }
    if (!end.Written) {
        end.Written = true;
        code = AppendMended(fd, looked ? seen : ReadFileEndTail(fd, -1), bytes);
    } else {
        code = WriteRecord(fd, bytes);
    }
    if (close(fd) != 0 && code == 0 && errno != EINTR) code = DosErrnoCode(errno, ErrDeviceIO);
    if (code != 0) {
        ERRTRAP(code);
        return false;
    }
    return true;
}

}  // namespace

bool DosAppend(const std::string& dosPath, const std::string& bytes) { return AppendBytes(dosPath, bytes, false); }

bool DosAppendRecord(const std::string& dosPath, const std::string& record) {
    return AppendBytes(dosPath, record, true);
}

void DosEndAppends() { ForgetAppendDir(); }
