// The names in the append directory, so that a record finds the stored
// spelling of its file (names match whatever their letter case) without
// asking the file system each time.
//
// The rule: nothing is read until the first miss (a run whose names are all
// found in the spelling asked for reads no listing and takes no watch).
// Then the watch (inotify: entries made, moved in, removed, moved out) is
// taken first, the directory read once, and the watch's events applied
// before each lookup that misses. inotify sees every local change, this
// program's own included, so the names are exact without time stamps.
// Where there is no watch (the kernel's limit reached, a network file
// system, whose changes made elsewhere inotify never sees, or the run
// needs none any more) or its queue overflowed, the directory is read
// again at every miss instead: always right, slower.
//
// All names live in one buffer, each with a byte of flags in front and a NUL
// after it, found through one open-addressing table of offsets into it.
#pragma once
#include <cstdint>
#include <string>

// Starts the cache on a directory: dirFd an O_PATH handle of it, or -1 and
// hostDir a path relative to the current directory. Nothing is read yet.
void NameCacheOpen(int dirFd, const std::string& hostDir);
// Forgets everything; the watch goes.
void NameCacheClose();

// Does a watch tell of every change? False: each miss reads the directory
// (or, before the first, nothing has been read).
bool NameCacheWatched();
// The directory could not be read at the last look (a folder that may be
// written but not listed, mode 0333): which names it holds is not known.
bool NameCacheUnlisted();
// The run needs no more word of names made by others (each file it still
// writes to is found): the watch goes now, long before the process ends,
// and each miss from here reads the directory.
void NameCacheUnwatch();

// Grows with every change that can take a name held away (a name removed,
// the listing read again, the cache closed), never going back: while it
// stays the same, a name found in its exact spelling is found so still,
// with its marks, unless the run said it was done with it. A name added changes nothing found for another, since
// the exact spelling comes first; marks are only ever set on a name held.
uint64_t NameCacheForgetCount();

// The stored spelling of name as the cache holds it: the exact spelling
// when stored, else (once the directory has been read) the first in byte
// order that differs only in letter case. False when none is known.
// Applies no events.
bool NameCacheFind(const std::string& name, std::string& stored);
// Brings the names up to date: at the first, the watch taken and the
// directory read; then the pending events applied, or (without a watch, or
// after an overflow) the directory read again.
void NameCacheCatchUp();
// Another spelling of name, stored beside it, other than name itself.
bool NameCacheOtherSpelling(const std::string& name, std::string& other);

// A name this run made or removed itself (needed without a watch; with one
// its event says the same again).
void NameCacheAdd(const std::string& name);
void NameCacheRemove(const std::string& name);
// The run has no more records for name: its entry and marks go, so that a
// run over many files holds few. The forget count stays (no other name
// found changes); until a miss reads the directory again, name is not
// found.
void NameCacheDone(const std::string& name);

// Files whose end this run has looked at, by stored spelling: a mark on the
// name, kept when the directory is read again.
bool NameCacheChecked(const std::string& name);
void NameCacheMarkChecked(const std::string& name);
// Files this run has written a record to, marked the same way: true when
// name had no such mark yet.
bool NameCacheMarkWritten(const std::string& name);
