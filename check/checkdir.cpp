/*
 * Lists a folder's .STK files in an order that ignores letter case, and mends one file at a time
 * by putting a rewritten copy in its place. A mend first checks the file, then keeps its old bytes
 * in a subfolder, writes the mended bytes to a temporary name beside it, and renames that over the
 * original. The original is thus not written in place, and a stop partway leaves at most a
 * temporary file, which MendRemoveLeftovers clears away. Everything works relative to an open
 * folder descriptor.
 */
#include "check/checkdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/dosfold.h"

namespace {

// With this end the temporary name no longer ends in .STK, so ListStkFiles passes over a
// half-written file.
constexpr const char* LeftoverEnd = ".mending";
constexpr const char* OldFolder = "MENDED";

// Compares two names letter case ignored: <0, 0, >0.
int FoldCompare(std::string_view a, std::string_view b) {
    // Bytes are compared unsigned, so those above 127 sort after ASCII; when one name begins the
    // other, the shorter comes first.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = (unsigned char)DosFold(a[i]), y = (unsigned char)DosFold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EndsNoCase(std::string_view name, std::string_view end) {
    // The name must be longer than the end: ".STK" alone does not match.
    return name.size() > end.size() && FoldCompare(name.substr(name.size() - end.size()), end) == 0;
}

// Reads the open folder's entries, each name to keep(name, type).
template <typename Keep>
int EachEntry(int dirFd, Keep keep) {
    // A fresh descriptor, because closedir closes the one it was given, and a duplicate of dirFd
    // would share its reading position.
    int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        int e = errno;
        close(fd);
        return e;
    }
    // readdir gives null both at the end and on failure; only an errno cleared before each call
    // tells them apart.
    errno = 0;
    while (dirent* d = readdir(dir)) {
        keep(d->d_name, d->d_type);
        errno = 0;
    }
    int e = errno;
    closedir(dir);
    return e;
}

bool FsyncFolder(int dirFd) {
    int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // EINVAL comes from file systems that cannot flush a folder; that is not counted as a failure.
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

// Copies what fd holds from its start to out: 0 or errno.
int CopyAll(int fd, int out) {
    if (lseek(fd, 0, SEEK_SET) != 0) return errno;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t at = 0; at < n;) {
            ssize_t w = write(out, buf + at, n - at);
            if (w < 0 && errno == EINTR) continue;
            // A write that takes nothing is turned into EIO, or the loop would never end.
            if (w <= 0) return w < 0 ? errno : EIO;
            at += w;
        }
    }
}

// The old bytes into the mend's folder, under their name once flushed.
int KeepOld(int fd, int oldFd, const std::string& name, mode_t mode) {
    // The final name appears only after the bytes, the mode and the flush have all succeeded, so a
    // file under that name is a whole copy.
    std::string part = name + ".part";
    unlinkat(oldFd, part.c_str(), 0);
    int out = openat(oldFd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return errno;
    int e = CopyAll(fd, out);
    if (e == 0 && fchmod(out, mode) != 0) e = errno;
    if (e == 0 && fsync(out) != 0) e = errno;
    if (close(out) != 0 && e == 0) e = errno;
    if (e == 0 && renameat(oldFd, part.c_str(), oldFd, name.c_str()) != 0) e = errno;
    if (e == 0 && !FsyncFolder(oldFd)) e = errno;
    if (e != 0) unlinkat(oldFd, part.c_str(), 0);
    return e;
}

}  // namespace

// The view ends at the name's NUL and points into Names, so it lasts only as long as the list is
// unchanged.
std::string_view StkListing::Name(size_t i) const { return std::string_view(Names.data() + Starts[i]); }

int ListStkFiles(int dirFd, StkListing& list) {
    list = StkListing{};
    int e = EachEntry(dirFd, [&](const char* name, unsigned char type) {
        if (name[0] == '.' || !EndsNoCase(name, ".STK")) return;
        // The entry type saves a stat for regular files. Links and unknown types are looked up
        // through the link, so a link to a regular file is listed.
        if (type != DT_REG) {
            struct stat st;
            if (type != DT_UNKNOWN && type != DT_LNK) return;
            if (fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
        }
        list.Starts.push_back((uint32_t)list.Names.size());
        list.Names.append(name).push_back('\0');
    });
    if (e != 0) {
        list = StkListing{};
        return e;
    }
    // Names equal but for case are ordered by their exact bytes, which keeps the order fixed and
    // such names side by side.
    std::sort(list.Starts.begin(), list.Starts.end(), [&](uint32_t a, uint32_t b) {
        std::string_view x(list.Names.data() + a), y(list.Names.data() + b);
        int c = FoldCompare(x, y);
        return c != 0 ? c < 0 : x < y;
    });
    list.Starts.shrink_to_fit();
    return 0;
}

bool ListingCaseSplit(const StkListing& list, size_t i) {
    // Needs the sorted list and looks only at the next name: for A.STK, a.stk, B.STK it is true at
    // 0 and false at 1.
    return i + 1 < list.Size() && FoldCompare(list.Name(i), list.Name(i + 1)) == 0;
}

int OpenStk(int dirFd, std::string_view name) {
    // Without O_NONBLOCK, opening a FIFO of this name would wait for a writer.
    return openat(dirFd, std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

int MendFolderMake(int dirFd, std::string& name) {
    if (mkdirat(dirFd, OldFolder, 0755) != 0 && errno != EEXIST) return -1;
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // mkdirat itself tests whether the name is free, so two mends within one second get separate
    // folders, the second ending in "-2".
    for (int n = 1; n < 1000; ++n) {
        name = OldFolder;
        name += '/';
        name += stamp;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        if (mkdirat(dirFd, name.c_str(), 0755) == 0) {
            FsyncFolder(dirFd);
            return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

int MendRemoveLeftovers(int dirFd) {
    // Names are gathered first and removed afterwards, so the folder does not change while it is
    // being read.
    std::vector<std::string> gone;
    EachEntry(dirFd, [&](const char* name, unsigned char) {
        std::string_view n(name);
        size_t k = strlen(LeftoverEnd);
        if (n.size() > k && n.substr(n.size() - k) == LeftoverEnd && EndsNoCase(n.substr(0, n.size() - k), ".STK"))
            gone.emplace_back(n);
    });
    int removed = 0;
    for (const std::string& n : gone) removed += unlinkat(dirFd, n.c_str(), 0) == 0;
    if (removed > 0) FsyncFolder(dirFd);
    return removed;
}

// oldFd is negative until a file first needs mending; the folder made then is handed back through
// oldFd and oldName for the following files, and stays open here.
MendOutcome MendStkFile(int dirFd, std::string_view nameView, int& oldFd, std::string& oldName,
                        const CheckSettings& s, CheckReportFn report, void* context) {
    MendOutcome m;
    std::string name(nameView);
    auto fail = [&](const char* step, int e) {
        m.Done = MendFailed;
        m.Error = e;
        m.Why = step;
        return m;
    };
    struct stat link;
    auto unread = [&](int e) {
        m.Done = MendUnread;
        m.Error = e;
        return m;
    };
    if (fstatat(dirFd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) return unread(errno);
    int fd = OpenStk(dirFd, name);
    if (fd < 0) return unread(errno);
    struct stat st;
    fstat(fd, &st);
    // This first pass only looks and reports; the second, below, writes and is given no report
    // function, so nothing is reported twice.
    bool ok = CheckStkFile(fd, s, m.Look, report, context);
    if (!ok) {
        close(fd);
        return unread(m.Look.Error);
    }
    if (!CheckNeedsMend(m.Look, s)) {
        close(fd);
        return m;
    }
    // A new file put in the place of a link would part it from what it links to.
    if (S_ISLNK(link.st_mode) || st.st_nlink > 1) {
        close(fd);
        m.Done = MendLeft;
        m.Why = S_ISLNK(link.st_mode) ? "a symbolic link: mend the file it names" : "a file of more than one name (a hard link)";
        return m;
    }
    if (oldFd < 0) {
        oldFd = MendFolderMake(dirFd, oldName);
        if (oldFd < 0) {
            int e = errno;
            close(fd);
            return fail("cannot make the folder for the old bytes", e);
        }
    }
    mode_t mode = st.st_mode & 07777;
    if (int e = KeepOld(fd, oldFd, name, mode); e != 0) {
        close(fd);
        return fail("cannot keep its old bytes", e);
    }
    std::string temp = name + LeftoverEnd;
    unlinkat(dirFd, temp.c_str(), 0);
    int out = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        int e = errno;
        close(fd);
        return fail("cannot write its mended bytes", e);
    }
    CheckResult written;
    int e = 0;
    // KeepOld has left the reading position at the end of the file.
    if (lseek(fd, 0, SEEK_SET) != 0) e = errno;
    if (e == 0 && !CheckStkFile(fd, s, written, nullptr, nullptr, out, &m.Look)) e = written.Error;
    if (e == 0 && fchmod(out, mode) != 0) e = errno;
    if (e == 0 && fsync(out) != 0) e = errno;
    if (close(out) != 0 && e == 0) e = errno;
    struct stat now;
    // The size and time were taken before the first pass, so a change during either pass shows
    // here. The mended copy is then dropped, since renaming it would lose what was added
    // meanwhile.
    bool same = fstat(fd, &now) == 0 && now.st_size == st.st_size && now.st_mtim.tv_sec == st.st_mtim.tv_sec &&
                now.st_mtim.tv_nsec == st.st_mtim.tv_nsec && written.Size == m.Look.Size;
    close(fd);
    if (e != 0) {
        unlinkat(dirFd, temp.c_str(), 0);
        return fail("cannot write its mended bytes", e);
    }
    if (!same) {
        unlinkat(dirFd, temp.c_str(), 0);
        m.Done = MendLeft;
        m.Why = "it changed while it was mended: mend again";
        return m;
    }
    if (renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        e = errno;
        unlinkat(dirFd, temp.c_str(), 0);
        return fail("cannot put the mended file in its place", e);
    }
    FsyncFolder(dirFd);
    m.Done = MendMended;
    return m;
}
