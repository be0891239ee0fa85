#include "store/append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/errtrap.h"
#include "store/dirlock.h"
#include "dos/doserror.h"
#include "dos/dospath.h"
#include "store/fileend.h"
#include "store/namecache.h"
#include "store/runplan.h"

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
    FileEndForget();
}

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

// Set when the last OpenInAppendDir was refused read access to a file
// that it could have written to.
bool WriteOnlyFound = false;

// Opens name in the append directory for appending; flags hold the access
// (O_WRONLY, or O_RDWR to look at the file's end) and O_CREAT and O_EXCL.
// A file that may be written but not read is not opened for its first
// write: WriteOnlyFound tells, errno is EACCES.
int OpenInAppendDir(const std::string& name, int flags) {
    flags |= O_APPEND | O_CLOEXEC | O_NONBLOCK;
    WriteOnlyFound = false;
    const char* path = AppendDirPath(name);
    for (;;) {
        int fd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, path, flags, 0666) : open(path, flags, 0666);
        if (fd >= 0 || errno != EINTR) {
            if (fd < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDWR) {
                int wfd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, path, (flags & ~(O_ACCMODE | O_CREAT | O_EXCL)) | O_WRONLY)
                                            : open(path, (flags & ~(O_ACCMODE | O_CREAT | O_EXCL)) | O_WRONLY);
                if (wfd >= 0) {
                    close(wfd);
                    WriteOnlyFound = true;
                }
                errno = EACCES;
            }
            return fd;
        }
    }
}

// The code of the last OpenInAppendDir's failure.
int OpenFailureCode(int notFound) { return WriteOnlyFound ? ErrEndUnreadable : DosErrnoCode(errno, notFound); }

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
    if (errno != ENOENT) code = OpenFailureCode(ErrFileNotFound);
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
        code = OpenFailureCode(ErrPathFileAccess);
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
    DirLockResult lock = DirLock();
    if (lock == DirStopped) {
        code = DosStopped;
        return -1;
    }
    fd = FindOrCreate(name, access, code, retryDir);
    if (lock == DirLocked) DirUnlock();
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
// off, or a record torn in its volume finished by one longer than it (the
// same record again, with its line end, is a record of its own).
bool Finishes(const FileEndTail& t, const std::string& bytes) {
    size_t n = bytes.size();
    if (n >= 2 && bytes.compare(n - 2, 2, "\r\n") == 0) n -= 2;
    return t.Shape == FileEndDoubtful && !t.Mark && n > t.Bytes.size() && bytes.compare(0, t.Bytes.size(), t.Bytes) == 0;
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
    } else if (!t.Mark && t.Shape == FileEndOther) {
        DosAppendTail.Kind = DosTailLineEnded;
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
        if (t.Shape == FileEndTorn) t.Shape = FileEndOther;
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
// store/fileend.h for what is done with it). The end is changed under the
// mutex, so that no other run changes it too, and only while no other run
// converts here, whose record being written a torn one could be.
int AppendMended(int fd, FileEndTail t, const std::string& bytes) {
    if (!ChangesEnd(t, bytes)) return WriteAfterTail(fd, t, bytes);
    DirLockResult lock = DirLock();
    if (lock != DirLocked) {
        // A stop while waiting for the mutex: another run holds it.
        NoteLeft(t, lock == DirStopped ? DosTailLeftBusy : DosTailLeftUnlocked);
    } else {
        if (!ReadFileEndTail(fd, -1, t)) {
            DirUnlock();
            return DosErrnoCode(errno, ErrDeviceIO);
        }
        if (ChangesEnd(t, bytes) && DirOtherRunConverting()) {
            NoteLeft(t, DosTailLeftBusy);
        } else if (ChangesEnd(t, bytes)) {
            int code = MendEnd(fd, t, bytes);
            DirUnlock();
            return code;
        }
        DirUnlock();
    }
    // Left as it is. Looked at once more just before the write: a tail that
    // has got its line end meanwhile was another run's record being written.
    if (!ReadFileEndTail(fd, -1, t)) return DosErrnoCode(errno, ErrDeviceIO);
    if (t.Shape == FileEndNone && !t.Mark) DosAppendTail = DosTailNote{};
    return WriteAfterTail(fd, t, bytes);
}

// A file this run made and could not write to goes again while it is
// still empty, under the mutex, so that no other run's record goes with it
// (another run that wrote there first finds it removed and writes again).
void RemoveIfEmpty(int fd, const std::string& name) {
    DirLockResult lock = DirLock();
    if (lock == DirStopped) return;
    struct stat st;
    const char* path = AppendDirPath(name);
    if (fstat(fd, &st) == 0 && st.st_size == 0 && st.st_nlink > 0 &&
        (AppendDir.Fd >= 0 ? unlinkat(AppendDir.Fd, path, 0) : unlink(path)) == 0)
        NameCacheRemove(name);
    if (lock == DirLocked) DirUnlock();
}

// The first look at a file that held something before the run: its end,
// and with a planned record, the run's records it holds. Returns 0 or the
// code of a read that failed.
int LookAtFile(int fd, off_t size, uint32_t planned, FileEndState& e) {
    bool ok;
    if (planned == NoPlan) {
        ok = ReadFileEndTail(fd, size, e.Tail);
    } else {
        RunPlanPending(planned, e.Held);
        ok = FileEndLook(fd, size, e.Tail, e.Held);
        for (auto it = e.Held.begin(); it != e.Held.end();) it = it->second == 0 ? e.Held.erase(it) : std::next(it);
    }
    return ok ? 0 : DosErrnoCode(errno, ErrDeviceIO);
}

// The tail is a whole record, record (with its CR LF) without its line end.
bool TailIsRecord(const FileEndTail& t, const std::string& record) {
    if (t.Shape != FileEndWhole && t.Shape != FileEndDoubtful) return false;
    size_t n = t.Bytes.size() - (t.Bytes.back() == '\r' ? 1 : 0);
    return record.size() == n + 2 && record.compare(0, n, t.Bytes, 0, n) == 0;
}

// What AppendBytes returns when the record went into a file that was
// removed meanwhile.
constexpr int FileRemovedMeanwhile = -2;

// The stored spelling of the file the last AppendBytes opened, "" for none.
std::string AppendedName;

// Appends bytes; a planned record (RunPlanAdd's number, or NoPlan) that
// its file held before this run is not appended again. The file's end is
// looked at, once in the run, before the run's first write there, whatever
// records were not appended before it; a file whose end cannot be read is
// not written to until then.
int AppendBytes(const std::string& dosPath, const std::string& bytes, uint32_t planned, DosAppended& done) {
    // Kept from call to call: a record costs no allocation here.
    static std::string dosDir, name;
    done = DosAppended{};
    AppendedName.clear();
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
    bool first = false;  // the run's first write to this file is still to come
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
    AppendedName = OpenedName;
    if (first && OpenedName != name && NameCacheChecked(OpenedName)) first = false;
    FileEndState* end = FileEndFind(OpenedName);
    bool looked = false;  // in this call
    if (first && end == nullptr && !OpenedNew) {
        // Only a file that held something before the run has an end to
        // mend and records to look for: a new or empty one keeps no state.
        struct stat st;
        if (fstat(fd, &st) != 0) {
            code = DosErrnoCode(errno, ErrDeviceIO);
            close(fd);
            return code;
        }
        if (!S_ISREG(st.st_mode)) {
            // Only a file has an end to look at; anything else is written
            // to as it always was.
            close(fd);
            fd = OpenInAppendDir(OpenedName, O_WRONLY);
            if (fd < 0) return DosErrnoCode(errno, ErrFileNotFound);
        } else if (st.st_size > 0) {
            end = &FileEndOf(OpenedName);
            code = LookAtFile(fd, st.st_size, planned, *end);
            if (code != 0) {
                // Not written behind an end that was not seen.
                FileEndDrop(OpenedName);
                close(fd);
                return code;
            }
            looked = true;
        }
    }
    const std::string* write = &bytes;
    if (planned != NoPlan && end != nullptr && FileEndTake(*end, bytes)) {
        done.Skipped = true;
        // A last record without its line end that is this one (cut before
        // its CR LF by a kill, say) gets its line end now: the file then
        // ends as if the record had been written.
        static const std::string nothing;
        if (!first || !TailIsRecord(end->Tail, bytes)) {
            close(fd);
            return 0;
        }
        write = &nothing;
    }
    if (first && end != nullptr) {
        // Seen at an earlier record: looked at again only when it has
        // changed since.
        FileEndTail t = end->Tail;
        struct stat st;
        if (!looked && (fstat(fd, &st) != 0 || st.st_size != t.Size) && !ReadFileEndTail(fd, -1, t)) {
            code = DosErrnoCode(errno, ErrDeviceIO);
            close(fd);
            return code;
        }
        code = AppendMended(fd, t, *write);
    } else {
        code = WriteRecord(fd, *write);
    }
    // A file removed while the record went in has lost it with it: another
    // run that found its own new file beside another spelling takes it away
    // again (KeepTheOtherSpelling), and so does one whose write there
    // failed (RemoveIfEmpty). That file is new to every run that finds it,
    // so the run's first record there is the one to check.
    struct stat after;
    if (code == 0 && first && fstat(fd, &after) == 0 && after.st_nlink == 0) code = FileRemovedMeanwhile;
    if (code != 0 && code != FileRemovedMeanwhile && OpenedNew) RemoveIfEmpty(fd, OpenedName);
    if (close(fd) != 0 && code == 0 && errno != EINTR) code = DosErrnoCode(errno, ErrDeviceIO);
    if (code == 0 && first) {
        NameCacheMarkChecked(OpenedName);
        if (end != nullptr) end->Tail = FileEndTail{};
    }
    if (code == FileRemovedMeanwhile) FileEndDrop(OpenedName);
    if (code == 0 && !done.Skipped) done.FirstInRun = NameCacheMarkWritten(OpenedName);
    return code;
}

// AppendBytes once more when the file was removed under the first write:
// the name now finds the file that stays, or makes one.
int AppendOnce(const std::string& dosPath, const std::string& bytes, uint32_t planned, DosAppended& done) {
    int code = AppendBytes(dosPath, bytes, planned, done);
    if (code == FileRemovedMeanwhile) code = AppendBytes(dosPath, bytes, planned, done);
    return code == FileRemovedMeanwhile ? ErrPathFileAccess : code;
}

}  // namespace

int DosAppend(const std::string& dosPath, const std::string& bytes) {
    DosAppended done;
    return AppendOnce(dosPath, bytes, NoPlan, done);
}

int DosAppendRecord(const std::string& dosPath, uint32_t planned, DosAppended& done) {
    static std::string record;
    record.assign(RunPlanRecord(planned));
    int code = AppendOnce(dosPath, record, planned, done);
    // The file's state goes with the run's last record for it.
    if (RunPlanDone(planned) && !AppendedName.empty()) FileEndDrop(AppendedName);
    return code;
}

void DosEndAppends() {
    ForgetAppendDir();
    RunPlanClear();
}
