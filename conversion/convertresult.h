// What a conversion run did, for its summary, the completion and the exit
// status.
#pragma once
#include <string>
#include <vector>

// One reason records were not stored, and how many it cost.
struct LostReason {
    std::string Why;
    long Count = 0;
    std::string File;     // the first file it struck (the capture, for a line cut short)
    bool OneFile = true;  // every record it cost was for that file
};

struct ConvertResult {
    long RecordsStored = 0;
    long FilesStored = 0;           // distinct .STK files that got a record
    long RecordsAlready = 0;        // records their files held before the run: not appended again
    long RecordsLost = 0;           // quote lines that gave no record: not written, a symbol no file can have, a cut last line
    bool CaptureUnreadable = false;  // the capture file could not be opened
    int ReadError = 0;              // BASIC code of a read that failed: the rest of the capture was not converted
    bool Stopped = false;           // Ctrl+C or a signal ended the run after a whole record
    long TornRepaired = 0;          // last records cut at a page boundary, cut off or finished before an append
    long TornLeft = 0;              // such records left, another run converting beside this one
    long DatesNotReal = 0;          // records stored with a date their capture text does not make real
    bool CaptureMayBeCut = false;   // the last line had no line end and was no quote line
    std::string SavedInFuture;      // the day the capture was saved, when after today (YYYY-MM-DD)
    std::vector<LostReason> LostReasons;  // each distinct reason, in the order first met
    std::string ReadWhy;            // why the capture could not be read (opened, or read to its end)
};
