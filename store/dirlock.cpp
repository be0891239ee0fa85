#include "store/dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>


namespace {

constexpr long WaitPollMs = 10;
constexpr long WaitSayPolls = 100;  // a wait of a second (of naps) is shown

struct DirLockState {
    int Fd = -1;  // the directory open for reading, -1 without locks
    std::string Folder;
};
DirLockState Locks;
DirWaitFn OnWait = nullptr;

}  // namespace

void DirLockOnWait(DirWaitFn wait) { OnWait = wait; }

DirLockResult DirLock() {
    if (Locks.Fd < 0) return DirNoLock;
    long polls = 0;
    for (;;) {
        if (flock(Locks.Fd, LOCK_EX | LOCK_NB) == 0) return DirLocked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return DirNoLock;
        // Another run holds it, perhaps stopped (SIGSTOP, a debugger): the
        // wait is shown and can be ended like any other.
        std::string notice;
        if (++polls == WaitSayPolls) notice = "Waiting for another run converting in " + Locks.Folder;
        if (OnWait != nullptr && OnWait(notice)) return DirStopped;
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
