// The price-history files of a data folder: their listing, and the mend of
// one of them in place.
//
// A mend never writes into a file: the old bytes are first copied into the
// mend's own folder MENDED/YYYYMMDD-HHMMSS/ of the data folder (one per
// mend, "-2", "-3" added when one of that second is there), flushed; the
// new bytes go to NAME.STK.mending beside the file, flushed, and are renamed
// over NAME.STK, the folder flushed after. A kill at any moment leaves the
// file as it was or mended; a .mending file left by a kill is removed by the
// next mend (MendRemoveLeftovers).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/stkcheck.h"

// The names of the .STK files of a folder (the extension in any letter
// case; regular files, or links to them), in the order of a listing: letter
// case ignored, then bytes. The names are kept in one text: about 16 bytes
// a file.
struct StkListing {
    std::string Names;             // each name followed by a NUL
    std::vector<uint32_t> Starts;  // where each name starts, in listing order
    size_t Size() const { return Starts.size(); }
    std::string_view Name(size_t i) const;
};

// Lists dirFd (an open folder, not O_PATH): 0 or errno.
int ListStkFiles(int dirFd, StkListing& list);

// Do names i and i+1 of the listing differ only in letter case?
bool ListingCaseSplit(const StkListing& list, size_t i);

// Opens a price-history file of the folder for reading: fd or -1 (errno).
int OpenStk(int dirFd, std::string_view name);

// Makes the mend's folder for old bytes; its name from the data folder
// ("MENDED/20260601-101500") into name. An open handle, or -1 (errno).
int MendFolderMake(int dirFd, std::string& name);

// Removes the .mending files a killed mend left; how many.
int MendRemoveLeftovers(int dirFd);

// What the mend of one file did.
enum MendDone {
    MendNothing,   // nothing to mend in it (look tells what was found)
    MendMended,    // mended, the old bytes kept
    MendLeft,      // not mended: Why says why (a link, changed meanwhile)
    MendFailed,    // a step failed: Why, Error; the file as it was
    MendUnread,    // the file could not be looked at: Error
};
struct MendOutcome {
    MendDone Done = MendNothing;
    CheckResult Look;  // of the file before
    int Error = 0;
    std::string Why;
};

// Looks at the file once more and, when it needs it, mends it as above
// (oldFd the mend's folder, made on first need when -1: MendFolderMake,
// its name in oldName). The findings of the look go to report.
MendOutcome MendStkFile(int dirFd, std::string_view name, int& oldFd, std::string& oldName, const CheckSettings& s,
                        CheckReportFn report, void* context);
