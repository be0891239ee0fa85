#include "dos/dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "console/signals.h"
#include "console/output.h"
#include "console/view.h"

namespace {

constexpr long WaitSayMs = 1000;  // a wait longer than this is shown
constexpr long WaitPollMs = 10;

struct DirLockState {
    int Fd = -1;  // the directory open for reading, -1 without locks
    std::string Folder;
};
DirLockState Locks;

long MonotonicMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

DirLockResult DirLock() {
    if (Locks.Fd < 0) return DirNoLock;
    long start = -1;
    bool said = false;
    for (;;) {
        if (flock(Locks.Fd, LOCK_EX | LOCK_NB) == 0) return DirLocked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return DirNoLock;
        // Another run holds it, perhaps stopped (SIGSTOP, a debugger): the
        // wait is shown and can be ended like any other.
        long now = MonotonicMs();
        if (start < 0) start = now;
        if (!said && now - start >= WaitSayMs) {
            PutNotice("Waiting for another run converting in " + Locks.Folder);
            said = true;
        }
        ViewAfterOutput();  // takes in Ctrl+C typed in the terminal
        if (StopAsked()) return DirStopped;
        timespec nap = {0, WaitPollMs * 1000000};
        nanosleep(&nap, nullptr);  // a signal cuts it short
    }
}

void DirUnlock() {
    if (Locks.Fd >= 0) flock(Locks.Fd, LOCK_UN);
}

bool DirOtherRunConverting() {
    if (Locks.Fd < 0) return true;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    if (fcntl(Locks.Fd, F_OFD_GETLK, &probe) != 0) return true;
    return probe.l_type != F_UNLCK;
}

DirLockResult DirLockJoin(int dirFd, const std::string& hostDir, const std::string& folder) {
    DirLockLeave();
    Locks.Folder = folder;
    Locks.Fd = dirFd >= 0 ? openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Locks.Fd < 0) return DirNoLock;
    bool joined = false;
    DirLockResult r = DirLock();
    if (r == DirStopped) {
        DirLockLeave();
        return r;
    }
    if (r == DirLocked) {
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        joined = fcntl(Locks.Fd, F_OFD_SETLK, &lock) == 0;
        DirUnlock();
    }
    if (!joined) {
        DirLockLeave();
        return DirNoLock;
    }
    return DirLocked;
}

void DirLockLeave() {
    // Closing the handle ends this run's locks on the directory.
    if (Locks.Fd >= 0) close(Locks.Fd);
    Locks = DirLockState();
}
