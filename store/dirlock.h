// The lock between runs converting into one data directory: flock LOCK_EX
// on the directory, taken when the run joins it (before its first look at
// any file there) and held until the run ends (DirLockLeave). So a run's
// looks at its files (the records they hold counted, their ends read) and
// its appends are one step against every other run: runs into one folder
// go one after the other, in some order, and a torn record found there is
// always a dead run's, which may be repaired.
//
// A run that waits for the lock longer than a second says so, and a stop
// asked for meanwhile ends the wait (both through DirLockOnWait). No key is
// waited for while the lock is held: the run ends its appends first.
// A run appends into one directory only (a symbol never names a folder):
// it holds one lock. Should the directory it joined give way to another
// (removed and made again meanwhile), the first lock is given up before the
// new one is waited for. Without a lock (a directory that cannot be opened
// or locked) the directory is used all the same; the ends of its files are
// left as they are.
#pragma once
#include <string>

// What taking the lock gave.
enum DirLockResult {
    DirLocked,    // held until the run ends
    DirNoLock,    // there is none here: go on without it
    DirStopped,   // a stop was asked for while waiting
};

// What the caller does while the lock is waited for, at every look (each
// 10 ms): notice is the line to show, given once when the wait has lasted a
// second, "" otherwise. Returns true when a stop was asked for, which ends
// the wait with DirStopped. Without one the wait is silent and unstoppable.
using DirWaitFn = bool (*)(const std::string& notice);
void DirLockOnWait(DirWaitFn wait);

// Makes the directory (dirFd an O_PATH handle, or -1 and hostDir relative
// to the current directory) the one the run works in, and takes its lock
// for the rest of the run, waiting for another run that holds it; folder
// names it in the waiting line. The directory joined before in the run is
// held already; another one gives that lock up. DirStopped when a stop came
// during the wait.
DirLockResult DirLockJoin(int dirFd, const std::string& hostDir, const std::string& folder);
// Ends the run's lock.
void DirLockLeave();

// The lock of the directory the run works in: DirLocked at once while the
// run holds it, DirNoLock when it has none. DirUnlock keeps it: it goes
// only with DirLockLeave, at the run's end.
DirLockResult DirLock();
void DirUnlock();
