#include "store/append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/errtrap.h"
#include "dos/doserror.h"
#include "dos/dospath.h"
#include "store/dirlock.h"
#include "store/fileend.h"
#include "store/namecache.h"
#include "store/runplan.h"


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
    bool HasDrive = false;  // DosDir names a drive
    bool Unwatched = false;  // the run needs the directory's watch no more
};
AppendDirState AppendDir;

// The directory's lock stays (dirlock.h): it goes with the run's end.
void ForgetAppendDir() {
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

// A step that can fail or meet a stop: Code 0 or a BASIC error code, or
// Stopped when a stop came while it waited for another run.
struct StepResult {
    int Code = 0;
    bool Stopped = false;
};

// Makes AppendDir the directory of dosDir.
StepResult AppendDirReady(const std::string& dosDir) {
    std::string mapping;
    if (DosHasDrive(dosDir)) {
        mapping = DosDriveHostDir(dosDir[0]);
        if (mapping.empty()) return {ErrDeviceUnavailable};
    }
    if (AppendDir.Valid && AppendDir.DosDir == dosDir && AppendDir.Mapping == mapping) return {};
    ForgetAppendDir();
    std::string host;
    int code = DosResolvePath(dosDir, DosLastIsDir, host);
    if (code != 0) return {code};
    if (host[0] != '/') {
        struct stat st;
        if (stat(host.c_str(), &st) != 0) return {DosErrnoCode(errno, ErrPathNotFound)};
        if (!S_ISDIR(st.st_mode)) return {ErrPathNotFound};
    } else {
        AppendDir.Fd = open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (AppendDir.Fd < 0) return {DosErrnoCode(errno, ErrPathNotFound)};
    }
    // Joined first: the names are read once the wait for another run is over.
    if (DirLockJoin(AppendDir.Fd, host, FolderText(dosDir)) == DirStopped) {
        ForgetAppendDir();
        return {0, true};
    }
    NameCacheOpen(AppendDir.Fd, host);
    AppendDir.Valid = true;
    AppendDir.DosDir = dosDir;
    AppendDir.Mapping = mapping;
    AppendDir.HostDir = host;
    AppendDir.HasDrive = DosHasDrive(dosDir);
    return {};
}

// A name in the append directory as a host path for open or unlink: the
// name itself beside a directory handle, else joined to the host directory.
std::string AppendDirPath(const std::string& name) {
    const std::string& dir = AppendDir.HostDir;
    if (AppendDir.Fd >= 0 || dir.empty() || dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + '/' + name;
}

// Removes name from the append directory.
bool UnlinkInAppendDir(const std::string& name) {
    std::string path = AppendDirPath(name);
    return (AppendDir.Fd >= 0 ? unlinkat(AppendDir.Fd, path.c_str(), 0) : unlink(path.c_str())) == 0;
}

// What opening a name in the append directory gave: the descriptor and the
// stored spelling it opened, or why not.
struct OpenedFile {
    int Fd = -1;           // -1: not opened
    std::string Name;      // the stored spelling opened
    bool Made = false;     // this open made the file
    int Code = 0;          // the BASIC code of a failure
    int Errno = 0;         // the system's reason for it, which picks the next step
    bool DirGone = false;  // the directory itself has gone since it was opened
    bool Stopped = false;  // a stop came while waiting for another run
};

// Opens name in the append directory for appending; flags hold the access
// (O_WRONLY, or O_RDWR to look at the file's end) and O_CREAT and O_EXCL.
// A file that may be written but not read is not opened for its first
// write: its code is ErrEndUnreadable. Other failures take their code from
// errno, notFound standing for a name that is not there.
// Opens path (as AppendDirPath gives it) for appending with flags besides.
int OpenForAppending(const char* path, int flags) {
    flags |= O_APPEND | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        fd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, path, flags, 0666) : open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

OpenedFile OpenInAppendDir(const std::string& name, int flags, int notFound) {
    flags |= O_APPEND | O_CLOEXEC | O_NONBLOCK;
    std::string host = AppendDirPath(name);
    const char* path = host.c_str();
    OpenedFile f;
    f.Fd = OpenForAppending(path, flags);
    if (f.Fd >= 0) {
        f.Name = name;
        f.Made = (flags & O_EXCL) != 0;
        return f;
    }
    f.Errno = errno;
    f.Code = DosErrnoCode(f.Errno, notFound);
    if (f.Errno == EACCES && (flags & O_ACCMODE) == O_RDWR) {
        int wflags = (flags & ~(O_ACCMODE | O_CREAT | O_EXCL)) | O_WRONLY;
        int wfd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, path, wflags) : open(path, wflags);
        if (wfd >= 0) {
            close(wfd);
            f.Code = ErrEndUnreadable;
        }
    }
    return f;
}

// Did an open find nothing under the name (gone, or never there)?
bool Missing(const OpenedFile& f) { return f.Fd < 0 && f.Errno == ENOENT; }

// A file made just now, while another program made one of the same name in
// another letter case: the other is kept, this one (still empty) goes, so
// that the symbol stays in one file.
OpenedFile KeepTheOtherSpelling(OpenedFile made, int access) {
    std::string other;
    NameCacheCatchUp();  // without a watch: the listing read once more
    if (!NameCacheOtherSpelling(made.Name, other)) return made;
    struct stat st;
    if (fstat(made.Fd, &st) != 0 || st.st_size != 0) return made;
    OpenedFile kept = OpenInAppendDir(other, access, ErrFileNotFound);
    if (kept.Fd < 0) return made;
    if (!UnlinkInAppendDir(made.Name)) {
        close(kept.Fd);
        return made;
    }
    NameCacheRemove(made.Name);
    close(made.Fd);
    return kept;
}

// The step that must not interleave with another run's: the names brought
// up to date (events, or the listing read again without a watch), then the
// file found is opened or a new one made with the spelling given.
OpenedFile FindOrCreate(const std::string& name, int access) {
    std::string stored;
    NameCacheCatchUp();
    for (int look = 0; look < 2 && NameCacheFind(name, stored); ++look) {
        OpenedFile f = OpenInAppendDir(stored, access, ErrFileNotFound);
        if (!Missing(f)) return f;
        NameCacheRemove(stored);  // gone since: its event, or a fresh listing, tells the rest
        NameCacheCatchUp();
    }
    if (NameCacheUnlisted()) {
        // The folder cannot be listed: the symbol's file may be there in
        // another letter case, and a new one would split it over two.
        OpenedFile f;
        f.Code = ErrFolderUnlisted;
        return f;
    }
    OpenedFile f = OpenInAppendDir(name, access | O_CREAT | O_EXCL, ErrPathNotFound);
    if (f.Fd >= 0) {
        NameCacheAdd(name);
        return KeepTheOtherSpelling(f, access);
    }
    // Made by someone else just now, or a link to nothing.
    if (f.Errno == EEXIST) return OpenInAppendDir(name, access, ErrPathFileAccess);
    if (f.Errno == ENOENT) {
        f.DirGone = true;
        f.Code = ErrPathNotFound;
    }
    return f;
}

// Opens name in the append directory: the exact spelling, then a stored one
// that differs in case, then a new file with the spelling given. A file
// that exists is opened without a lock; finding that a name is missing and
// making it is one step against other runs, so two runs that spell a symbol
// differently still make one file.
OpenedFile OpenForAppend(const std::string& name, int access) {
    std::string stored;
    bool found = NameCacheFind(name, stored);
    if (NameCacheWatched()) {
        // A miss, or a spelling other than the one asked for: what changed
        // since is applied first.
        if (!found || stored != name) {
            NameCacheCatchUp();
            found = NameCacheFind(name, stored);
        }
        if (found) {
            OpenedFile f = OpenInAppendDir(stored, access, ErrFileNotFound);
            if (!Missing(f)) return f;
        }
    } else {
        // Without a watch the names may be old: the spelling asked for
        // first, then one seen at the last look.
        OpenedFile f = OpenInAppendDir(name, access, ErrFileNotFound);
        if (!Missing(f)) return f;
        if (found && stored != name) {
            f = OpenInAppendDir(stored, access, ErrFileNotFound);
            if (!Missing(f)) return f;
        }
    }
    return FindOrCreate(name, access);
}

// Writes a record with one write. After a short write the file is cut back
// to its old length, so that no half record stays; the rest written once
// more tells why it stopped (a full disk, a quota, the file-size limit).
int WriteRecord(int fd, std::string_view bytes) {
    if (bytes.empty()) return 0;
    ssize_t n;
    do {
        n = write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == (ssize_t)bytes.size()) return 0;
    int code = ErrDiskFull;
    if (n < 0) {
        code = DosErrnoCode(errno, ErrDeviceIO);
        return code == ErrPathFileAccess ? ErrDeviceIO : code;
    }
    ssize_t more;
    do {
        more = write(fd, bytes.data() + n, bytes.size() - (size_t)n);
    } while (more < 0 && errno == EINTR);
    if (more < 0 && (errno == EFBIG || errno == EDQUOT)) code = DosErrnoCode(errno, ErrDiskFull);
    if (more > 0) n += more;
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end >= n) {
        if (ftruncate(fd, end - n) != 0) {
            // Nothing more can be done; the short record stays.
        }
    }
    return code;
}

// The file's end has a mark or a tail that this write would change: cut
// off, or a record torn in its volume (or before its line end) finished by
// the run's first record there that the file does not hold, which begins
// with it: the record being written when a run was killed.
bool Finishes(const FileEndTail& t, std::string_view bytes) {
    size_t n = bytes.size();
    if (n >= 2 && bytes.compare(n - 2, 2, "\r\n") == 0) n -= 2;
    return t.Shape == FileEndDoubtful && !t.Mark && n >= t.Bytes.size() && bytes.compare(0, t.Bytes.size(), t.Bytes) == 0;
}

bool ChangesEnd(const FileEndTail& t, std::string_view bytes) {
    return t.Mark || t.Shape == FileEndTorn || Finishes(t, bytes);
}

// Why a change to the end was left undone.
void NoteLeft(const FileEndTail& t, DosTailKind why, DosTailNote& note) {
    if (t.Mark) note.Mark = why;
    if (t.Shape == FileEndTorn) {
        note.Kind = why;
        note.Bytes = t.Bytes.size();
    }
}

// A record after a tail that stays: on a line of its own. A whole record
// there gets its line end.
int WriteAfterTail(int fd, const FileEndTail& t, std::string_view bytes, DosTailNote& note) {
    if (t.Shape == FileEndNone && !t.Mark) return WriteRecord(fd, bytes);
    if (!t.Mark && (t.Shape == FileEndWhole || t.Shape == FileEndDoubtful)) {
        note.Kind = DosTailCompleted;
        note.Bytes = t.Bytes.size();
    } else if (!t.Mark && t.Shape == FileEndOther) {
        note.Kind = DosTailLineEnded;
    }
    std::string line = !t.Mark && t.Last == '\r' ? "\n" : "\r\n";
    line += bytes;
    return WriteRecord(fd, line);
}

// The end changed under the mutex, while no other run converts here: the
// mark removed, a torn record cut off or finished.
int MendEnd(int fd, FileEndTail t, std::string_view bytes, DosTailNote& note) {
    if (t.Mark) {
        if (ftruncate(fd, t.MarkAt) != 0) {
            note.Mark = DosTailLeftUncut;
            return WriteAfterTail(fd, t, bytes, note);
        }
        // What stood before a mark was not torn by a kill.
        note.Mark = DosTailRepaired;
        t.Mark = false;
        t.Size = t.MarkAt;
        if (t.Shape == FileEndDoubtful) t.Shape = FileEndWhole;
        if (t.Shape == FileEndTorn) t.Shape = FileEndOther;
        return WriteAfterTail(fd, t, bytes, note);
    }
    if (t.Shape == FileEndTorn) {
        if (ftruncate(fd, t.Size - (off_t)t.Bytes.size()) == 0) {
            note.Kind = DosTailRepaired;
            note.Bytes = t.Bytes.size();
            return WriteRecord(fd, bytes);
        }
        NoteLeft(t, DosTailLeftUncut, note);
        return WriteAfterTail(fd, t, bytes, note);
    }
    if (Finishes(t, bytes)) {
        note.Kind = DosTailFinished;
        note.Bytes = t.Bytes.size();
        return WriteRecord(fd, bytes.substr(t.Bytes.size()));
    }
    return WriteAfterTail(fd, t, bytes, note);
}

// The run's first write to a file whose end was seen as t (see
// store/fileend.h for what is done with it). The end is changed only under
// the directory's lock, which the run has held since it looked at the file:
// no other run writes there, so a torn record is a dead run's.
int AppendMended(int fd, FileEndTail t, std::string_view bytes, DosTailNote& note) {
    if (!ChangesEnd(t, bytes)) return WriteAfterTail(fd, t, bytes, note);
    if (DirLock() == DirLocked) return MendEnd(fd, t, bytes, note);
    // Left as it is. Looked at once more just before the write: a tail that
    // has got its line end meanwhile was another run's record being written.
    NoteLeft(t, DosTailLeftUnlocked, note);
    if (!ReadFileEndTail(fd, -1, t)) return DosErrnoCode(errno, ErrDeviceIO);
    if (t.Shape == FileEndNone && !t.Mark) note = DosTailNote{};
    return WriteAfterTail(fd, t, bytes, note);
}

// A file this run made and could not write to goes again while it is
// still empty (another program that wrote there first finds it removed and
// writes again).
void RemoveIfEmpty(int fd, const std::string& name) {
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size == 0 && st.st_nlink > 0 && UnlinkInAppendDir(name)) NameCacheRemove(name);
}

// The first look at a file: its end, and with a planned record, the run's
// records it holds. The file is read without asking its size first (a
// short read is its end). Returns 0 or the code of a read that failed
// (errno ESPIPE for anything but a regular file).
int LookAtFile(int fd, uint32_t planned, FileEndState& e) {
    if (planned != NoPlan) RunPlanPending(planned, e.Held);
    bool ok = FileEndLook(fd, -1, e.Tail, e.Held);
    // Only the records found are kept; none found, nothing is kept.
    e.Held.Held = 0;
    for (const FileEndCountsEntry& c : e.Held.Entries)
        if (c.Copies > 0) ++e.Held.Held;
    if (e.Held.Held == 0) e.Held = FileEndCounts{};
    return ok ? 0 : DosErrnoCode(errno, ErrDeviceIO);
}

// The tail is a whole record, record (with its CR LF) without its line end.
// (One at a page boundary without its CR is not counted as held: the first
// write finishes it, store/fileend.h.)
bool TailIsRecord(const FileEndTail& t, std::string_view record) {
    if (t.Shape != FileEndWhole) return false;
    size_t n = t.Bytes.size() - (t.Bytes.back() == '\r' ? 1 : 0);
    return record.size() == n + 2 && record.compare(0, n, t.Bytes, 0, n) == 0;
}

// What one AppendBytes did.
struct AppendTry {
    DosAppended Done;
    std::string Name;      // the stored spelling of the file opened, "" for none
    bool Removed = false;  // the file was removed while the record went in, and took it with it
};

// Why a name cannot be a file to append to (0 when it can): it names a
// directory, or nothing, or holds what no host name may.
int NameRefused(const std::string& dosDir, const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        std::string host;
        int code = DosResolvePath(dosDir + name, DosLastMustExist, host);
        return code == 0 ? ErrPathFileAccess : code == ErrFileNotFound ? ErrPathNotFound : code;
    }
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos || name.size() > NAME_MAX)
        return ErrBadFileName;
    return 0;
}

// Opens name in the directory dosDir, made the append directory first, and
// once more with the directory looked up afresh when it has gone. first
// tells whether the run's first write to the file is still to come.
OpenedFile OpenTarget(const std::string& dosDir, const std::string& name, bool& first) {
    OpenedFile f;
    for (int attempt = 0; attempt < 2; ++attempt) {
        StepResult ready = AppendDirReady(dosDir);
        if (ready.Code != 0 || ready.Stopped) {
            f = OpenedFile{};
            f.Code = ready.Code;
            f.Stopped = ready.Stopped;
            return f;
        }
        first = !NameCacheChecked(name);
        f = OpenForAppend(name, first ? O_RDWR : O_WRONLY);
        if (!f.DirGone) break;
        ForgetAppendDir();
    }
    if (first && f.Fd >= 0 && f.Name != name && NameCacheChecked(f.Name)) first = false;
    return f;
}

// The run's first look at a file it did not make: a file that held
// something gets its end state (end set), anything but a file is opened
// afresh for writing only. Returns 0, or the code of the failure, f then
// closed.
int FirstLook(OpenedFile& f, uint32_t planned, FileEndState*& end) {
    end = &FileEndOf(f.Name);
    int code = LookAtFile(f.Fd, planned, *end);
    if (code == 0 && end->Tail.Size > 0) return 0;
    // Empty, unreadable or no file: no state kept. Not written behind an
    // end that was not seen.
    FileEndDrop(f.Name);
    end = nullptr;
    if (code == 0) return 0;
    struct stat st;
    if (fstat(f.Fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        // Only a file has an end to look at; anything else is written to as
        // it always was.
        close(f.Fd);
        OpenedFile w = OpenInAppendDir(f.Name, O_WRONLY, ErrFileNotFound);
        f.Fd = w.Fd;
        return w.Code;
    }
    close(f.Fd);
    return code;
}

// The write of the run's first record to a file whose end state is end:
// looked at again only when the file has changed since it was seen.
int WriteFirst(int fd, const FileEndState& end, bool looked, std::string_view bytes, DosTailNote& note) {
    FileEndTail t = end.Tail;
    struct stat st;
    if (!looked && (fstat(fd, &st) != 0 || st.st_size != t.Size) && !ReadFileEndTail(fd, -1, t))
        return DosErrnoCode(errno, ErrDeviceIO);
    return AppendMended(fd, t, bytes, note);
}

// After the write: a new file that stayed empty goes again, the file is
// closed, and what the run knows of it is brought up to date.
void AfterWrite(const OpenedFile& f, bool first, FileEndState* end, AppendTry& r) {
    int& code = r.Done.Code;
    // A file removed while the record went in has lost it with it: another
    // run that found its own new file beside another spelling takes it away
    // again (KeepTheOtherSpelling), and so does one whose write there
    // failed (RemoveIfEmpty). That file is new to every run that finds it,
    // so the run's first record there is the one to check.
    // A user can remove any file so, not only an empty one: the first
    // record of every file is checked.
    struct stat after;
    r.Removed = code == 0 && first && fstat(f.Fd, &after) == 0 && after.st_nlink == 0;
    if (code != 0 && f.Made) RemoveIfEmpty(f.Fd, f.Name);
    if (close(f.Fd) != 0 && code == 0 && !r.Removed && errno != EINTR) code = DosErrnoCode(errno, ErrDeviceIO);
    if (r.Removed) {
        FileEndDrop(f.Name);
        return;
    }
    if (code == 0 && first) {
        NameCacheMarkChecked(f.Name);
        if (end != nullptr) end->Tail = FileEndTail{};
    }
    if (code == 0 && !r.Done.Skipped) r.Done.FirstInRun = NameCacheMarkWritten(f.Name);
}

// A file that may be read but not written (a read-only file, or file
// system): a planned record it held before the run is already stored, not
// lost. Its records are counted at the first such look, as for a file
// written to.
bool HeldInUnwritable(const std::string& name, std::string_view bytes, uint32_t planned) {
    if (planned == NoPlan) return false;
    std::string stored;
    if (!NameCacheFind(name, stored)) stored = name;
    FileEndState* end = FileEndFind(stored);
    if (end == nullptr) {
        std::string host = AppendDirPath(stored);
        int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
        int fd = AppendDir.Fd >= 0 ? openat(AppendDir.Fd, host.c_str(), flags) : open(host.c_str(), flags);
        if (fd < 0) return false;
        struct stat st;
        bool file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        end = &FileEndOf(stored);
        int code = file ? LookAtFile(fd, planned, *end) : ErrBadFileMode;
        close(fd);
        if (code != 0 || end->Tail.Size == 0) {
            FileEndDrop(stored);
            return false;
        }
    }
    return FileEndTake(*end, bytes);
}

// Appends bytes; a planned record (RunPlanAdd's number, or NoPlan) that
// its file held before this run is not appended again. The file's end is
// looked at, once in the run, before the run's first write there, whatever
// records were not appended before it; a file whose end cannot be read is
// not written to until then.
AppendTry AppendBytes(const std::string& dosDir, const std::string& name, std::string_view bytes,
                      uint32_t planned) {
    AppendTry r;
    if ((r.Done.Code = NameRefused(dosDir, name)) != 0) return r;
    bool first = false;  // the run's first write to this file is still to come
    OpenedFile f = OpenTarget(dosDir, name, first);
    if (f.Fd < 0 && (f.Code == ErrPermissionDenied || f.Code == ErrReadOnlyFileSystem) &&
        HeldInUnwritable(name, bytes, planned)) {
        r.Done.Skipped = true;
        return r;
    }
    if (f.Fd < 0) {
        r.Done.Code = f.Code;
        r.Done.Stopped = f.Stopped;
        return r;
    }
    r.Name = f.Name;
    FileEndState* end = FileEndFind(f.Name);
    // Only a file that held something before the run has an end to mend
    // and records to look for: a new or empty one keeps no state.
    bool looked = first && end == nullptr && !f.Made;
    if (looked && (r.Done.Code = FirstLook(f, planned, end)) != 0) return r;
    looked = looked && end != nullptr;
    if (end != nullptr && end->Tail.HiddenLine > 0) {
        // A DOS program stops reading at that mark: a record written after
        // it would be lost to it, and taken for stored by the next run.
        close(f.Fd);
        r.Done.Code = ErrBehindMark;
        r.Done.MarkLine = end->Tail.HiddenLine;
        return r;
    }
    std::string_view write = bytes;
    if (planned != NoPlan && end != nullptr && FileEndTake(*end, bytes)) {
        r.Done.Skipped = true;
        // A last record without its line end that is this one (cut before
        // its CR LF by a kill, say) gets its line end now: the file then
        // ends as if the record had been written.
        if (!first || !TailIsRecord(end->Tail, bytes)) {
            close(f.Fd);
            return r;
        }
        write = {};
    }
    if (first && end != nullptr) {
        r.Done.Code = WriteFirst(f.Fd, *end, looked, write, r.Done.Tail);
    } else {
        r.Done.Code = WriteRecord(f.Fd, write);
    }
    AfterWrite(f, first, end, r);
    return r;
}

// AppendBytes once more when the file was removed under the first write:
// the name now finds the file that stays, or makes one.
AppendTry AppendOnce(const std::string& dosDir, const std::string& name, std::string_view bytes,
                     uint32_t planned) {
    AppendTry r = AppendBytes(dosDir, name, bytes, planned);
    if (r.Removed) r = AppendBytes(dosDir, name, bytes, planned);
    if (r.Removed) r.Done.Code = ErrPathFileAccess;
    return r;
}

// A record of a group whose file its note knows, appended straight to it:
// the file's end was looked at and it holds none of the group's records
// (so none is skipped, and none is the first there), as long as nothing
// the note was made from has changed. False, with nothing done, when the
// note does not hold or the file does not open: the full way follows.
bool AppendNoted(const std::string& dosDir, const std::string& name, uint32_t planned, DosAppended& done) {
    const RunPlanFileNote& note = RunPlanNoteOf(planned);
    if (note.Forgets != NameCacheForgetCount() || !AppendDir.Valid || note.Name != name ||
        AppendDir.DosDir != dosDir)
        return false;
    // The drive's mapping is looked up afresh, as AppendDirReady does.
    if (AppendDir.HasDrive && DosDriveHostDir(dosDir[0]) != AppendDir.Mapping) return false;
    // Beside the directory's handle the name is the path.
    int fd = AppendDir.Fd >= 0 ? OpenForAppending(name.c_str(), O_WRONLY)
                               : OpenForAppending(AppendDirPath(name).c_str(), O_WRONLY);
    if (fd < 0) return false;
    done = DosAppended{};
    done.Code = WriteRecord(fd, RunPlanRecord(planned));
    if (close(fd) != 0 && done.Code == 0 && errno != EINTR) done.Code = DosErrnoCode(errno, ErrDeviceIO);
    return true;
}

// After a record went in the full way: its group's note, when the file is
// one AppendNoted may take straight (the name asked for is the one stored,
// marked as looked at and written, with no copies held left to skip).
void NoteFile(const std::string& name, uint32_t planned, const AppendTry& r) {
    if (r.Done.Code != 0 || r.Done.Skipped || r.Name != name) return;
    const FileEndState* end = FileEndFind(name);
    if (end != nullptr && end->Held.Held != 0) return;
    RunPlanFileNote& note = RunPlanNote(planned);
    note.Name = name;
    note.Forgets = NameCacheForgetCount();
}

// After record planned had its append (done; to the file stored, "" for
// none): what the run kept for its file goes with the last of its group's
// records (last), and once every group's file has been found, the
// directory's watch is no longer needed (every file the run still writes
// to is known; only one removed meanwhile misses, and reads the directory).
void AfterPlanned(uint32_t planned, bool last, const std::string& stored, const DosAppended& done) {
    if (last && !stored.empty()) {
        FileEndDrop(stored);
        NameCacheDone(stored);
    }
    if (done.Code != 0 || done.Stopped || AppendDir.Unwatched) return;
    RunPlanFileFound(planned);
    if (RunPlanAllFilesFound()) {
        AppendDir.Unwatched = true;
        NameCacheUnwatch();
    }
}

}  // namespace

DosAppended DosAppend(const std::string& dosPath, const std::string& bytes) {
    std::string dosDir, name;
    DosSplitLast(dosPath, dosDir, name);
    return AppendOnce(dosDir, name, bytes, NoPlan).Done;
}

DosAppended DosAppendRecord(const std::string& dosPath, uint32_t planned) {
    std::string dosDir, name;
    DosSplitLast(dosPath, dosDir, name);
    return DosAppendRecordIn(dosDir, name, planned);
}

DosAppended DosAppendRecordIn(const std::string& dosDir, const std::string& name, uint32_t planned) {
    DosAppended done;
    if (AppendNoted(dosDir, name, planned, done)) {
        AfterPlanned(planned, RunPlanDone(planned), name, done);
        return done;
    }
    AppendTry r = AppendOnce(dosDir, name, RunPlanRecord(planned), planned);
    bool last = RunPlanDone(planned);
    if (!last) NoteFile(name, planned, r);
    AfterPlanned(planned, last, r.Name, r.Done);
    return r.Done;
}

void DosEndAppends() {
    ForgetAppendDir();
    DirLockLeave();
    RunPlanClear();
}
