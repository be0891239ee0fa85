#include "store/dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>


namespace {

constexpr long WaitPollMs = 10;
constexpr long WaitSayPolls = 100;  // a wait of a second (of naps) is shown

// The directory the run holds the lock of, known by its inode so that two
// spellings of one folder share it.
struct HeldDir {
    int Fd = -1;
    dev_t Dev = 0;
    ino_t Ino = 0;
};
HeldDir Held;
bool CurrentHeld = false;  // the directory joined last is locked
DirWaitFn OnWait = nullptr;

// Takes the lock on fd, waiting for the run that holds it.
DirLockResult Take(int fd, const std::string& folder) {
    long polls = 0;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return DirLocked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return DirNoLock;
        // Another run holds it, perhaps stopped (SIGSTOP, a debugger): the
        // wait is shown and can be ended like any other.
        std::string notice;
        if (++polls == WaitSayPolls) notice = "Waiting for another run converting in " + folder;
        if (OnWait != nullptr && OnWait(notice)) return DirStopped;
        timespec nap = {0, WaitPollMs * 1000000};
        nanosleep(&nap, nullptr);  // a signal cuts it short
    }
}

}  // namespace

void DirLockOnWait(DirWaitFn wait) { OnWait = wait; }

DirLockResult DirLock() { return CurrentHeld ? DirLocked : DirNoLock; }

void DirUnlock() {}

DirLockResult DirLockJoin(int dirFd, const std::string& hostDir, const std::string& folder) {
    CurrentHeld = false;
    int fd = dirFd >= 0 ? openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                        : open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DirNoLock;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return DirNoLock;
    }
    if (Held.Fd >= 0 && Held.Dev == st.st_dev && Held.Ino == st.st_ino) {
        close(fd);
        CurrentHeld = true;
        return DirLocked;
    }
    // Another directory (the data directory removed and made again while
    // the run went on): the run writes no more in the one it held, which is
    // given up before the wait, so that no run waits while holding a lock.
    DirLockLeave();
    DirLockResult r = Take(fd, folder);
    if (r != DirLocked) {
        close(fd);
        return r;
    }
    Held = {fd, st.st_dev, st.st_ino};
    CurrentHeld = true;
    return DirLocked;
}

void DirLockLeave() {
    // Closing the handle ends the run's lock.
    if (Held.Fd >= 0) close(Held.Fd);
    Held = HeldDir();
    CurrentHeld = false;
}
