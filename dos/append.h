// Records appended to the price-history files through the DOS path layer.
#pragma once
#include <cstddef>
#include <string>

// The files appended to hold records, one a line: a record starts with a
// double quote and, with its CR LF, is at most this long.
constexpr size_t DosRecordMax = 194;

// Opens dosPath for appending (creating it), writes bytes with one write,
// closes it. Returns 0, or the BASIC error code of the failure, which the
// caller reports. A short write is disk full (61), and the file is cut
// back to its old length so that no half record stays. The directory of the
// last append is held open (or, for one relative to the current directory,
// its host path is kept), so that a record costs one open, write and close.
//
// A write can still be cut short by SIGKILL (the kernel stops between two
// pages), leaving a torn record at the end of one file. So at the first
// append to a file in a run (until DosCloseAll) the file's last byte is
// read: when it is not a LF, a torn record after the last line end (a
// double quote first, shorter than DosRecordMax, printable) is cut off,
// and anything else there stays, the bytes going after a CR LF of their own.
// DosAppendTail tells what was found. Runs in one directory know of each
// other (dirlock.h): a torn record is cut only while no other run converts
// there, and finding that a name is missing and making its file is one step
// against the other runs, so that two spellings make one file. Names are
// found through the name cache (namecache.h), which follows the directory.
// Returns 0, the BASIC error code of the step that failed, or DosStopped.
int DosAppend(const std::string& dosPath, const std::string& bytes);

// What DosAppend returns, instead of 0 or an error code, when it wrote
// nothing because a stop was asked for while it waited for another run.
constexpr int DosStopped = -1;

// What the last DosAppend did about a torn record at the end of its file.
enum DosTailKind {
    DosTailNone,          // none there
    DosTailRepaired,      // cut off before the append
    DosTailLeftBusy,      // left: another run is converting in the directory
    DosTailLeftUnlocked,  // left: the directory cannot be locked
    DosTailLeftUncut,     // left: the file cannot be shortened
};
struct DosTailNote {
    DosTailKind Kind = DosTailNone;
    size_t Bytes = 0;  // of the torn record
};
extern DosTailNote DosAppendTail;

// Ends the run in the data directory: its lock goes, and the end of each
// file is looked at again at the next first append.
void DosEndAppends();
