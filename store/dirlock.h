// The locks between runs converting into one data directory. The protocol:
//  1. A run holds a shared lock (an OFD lock on byte 0 of the directory)
//     from its first append there until it ends: other runs see that it
//     converts.
//  2. flock on the directory is the mutex for the short steps that must not
//     interleave with another run's: finding that a name is missing and
//     making its file, changing a file's end (fileend.h). The shared lock
//     of 1 is taken under it too.
//  3. A file's end is changed only under the mutex while no other run
//     holds its shared lock: a torn record could be that run's record
//     being written.
//  4. A run that waits for the mutex longer than a second says so, and a
//     stop asked for meanwhile ends the wait (both through DirLockOnWait).
// Without the locks (a directory that cannot be opened or locked) the
// directory is used all the same; the ends of its files are left as they are.
#pragma once
#include <string>

// What taking the mutex gave.
enum DirLockResult {
    DirLocked,    // held until DirUnlock
    DirNoLock,    // there is none here: go on without it
    DirStopped,   // a stop was asked for while waiting
};

// What the caller does while the mutex is waited for, at every look (each
// 10 ms): notice is the line to show, given once when the wait has lasted a
// second, "" otherwise. Returns true when a stop was asked for, which ends
// the wait with DirStopped. Without one the wait is silent and unstoppable.
using DirWaitFn = bool (*)(const std::string& notice);
void DirLockOnWait(DirWaitFn wait);

// Starts the locks on a directory (dirFd an O_PATH handle, or -1 and
// hostDir relative to the current directory) and takes this run's shared
// lock; folder names it in the waiting line. DirStopped when a stop came
// during the wait for the mutex.
DirLockResult DirLockJoin(int dirFd, const std::string& hostDir, const std::string& folder);
// Ends this run's locks on the directory.
void DirLockLeave();

DirLockResult DirLock();
void DirUnlock();

// Does another run hold its shared lock on the directory? This run's own
// does not count. When it cannot be told, the answer is yes.
bool DirOtherRunConverting();
