// Records appended to the price-history files through the DOS path layer.
//
// A record goes into its file with one write: the file is opened for
// appending (made when missing), written and closed. A short write is disk
// full (61), and the file is cut back to its old length so that no half
// record stays. The directory of the last append is held open (or, for one
// relative to the current directory, its host path is kept), so that a
// record costs one open, write and close.
//
// A write can still be cut short by SIGKILL (the kernel stops between two
// pages), leaving a torn record at the end of one file. So before the run's
// first write to a file (until DosCloseAll) its end is read, and what
// follows its last line end is dealt with as store/fileend.h says: an end
// mark removed, a record cut at a page boundary cut off, anything else
// left and given its line end, the bytes going after it. The append's Tail
// tells what was done. A file that may be written but not read is not
// written to before its end was seen (ErrEndUnreadable).
//
// Runs in one directory go one after the other (dirlock.h): the run takes
// the directory's lock before its first look at a file there and keeps it
// until DosEndAppends, so the records a file held, counted at that look,
// are still all it holds when the run appends, a torn record is a dead
// run's, and finding that a name is missing and making its file is one
// step against other runs (two spellings make one file). Names are found
// through the name cache (namecache.h), which follows the directory. A file
// the run made and could not write to is removed again while it is empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/fileend.h"

// What an append did at the end of its file.
enum DosTailKind {
    DosTailNone,          // nothing to do there
    DosTailRepaired,      // a torn record cut off (a mark: removed) before the append
    DosTailFinished,      // a record torn in its volume finished by the append
    DosTailCompleted,     // a whole last record given its line end
    DosTailLineEnded,     // a last line that is no record given its line end
    DosTailLeftUnlocked,  // left: the directory cannot be locked
    DosTailLeftUncut,     // left: the file cannot be shortened
};
struct DosTailNote {
    DosTailKind Kind = DosTailNone;
    size_t Bytes = 0;               // of the last record's part there
    DosTailKind Mark = DosTailNone;  // the last Ctrl+Z: removed, or left and why
};

// What an append did.
struct DosAppended {
    int Code = 0;             // 0, or the BASIC error code of the step that failed, for the caller to report
    bool Stopped = false;     // a stop came while it waited for another run: nothing was written
    bool Skipped = false;     // the file held the record before this run: not appended again
    bool FirstInRun = false;  // the first record this run wrote to that file
    DosTailNote Tail;         // what was done at the file's end
    long MarkLine = 0;        // for ErrBehindMark: the line of the Ctrl+Z that hides text
};

// Appends record number planned of the run's plan (runplan.h), whose text
// has its CR LF, to the file name in the directory dosDir: a record that
// its file held before this run (see store/fileend.h) is not appended
// again. Each copy held stands for one record, so records that repeat in
// one run are all appended.
DosAppended DosAppendRecordIn(const std::string& dosDir, const std::string& name, uint32_t planned);

// The plan number of bytes that are no planned record.
constexpr uint32_t NoPlan = UINT32_MAX;

// Ends the run in the data directory: its locks go, the plan is
// forgotten, and the end of each file is looked at again at the next first
// append.
void DosEndAppends();
