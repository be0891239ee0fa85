// One price-history file looked at once, from its start, through one buffer
// of fixed size: what a reader of it would stumble on, line by line, and,
// when asked, the same file mended, written as it is read.
//
// A line ends at CR LF, LF or a CR not followed by LF. A record is a line
// in the form this program writes (store/fileend.h); any other line is a
// person's line (a note): counted, never damage, never changed but for its
// line end. A Ctrl+Z as the very last byte is the DOS end mark: it ends the
// file and stays.
//
// The mend changes only what a finding names:
// - a last line without its line end gets one; a torn record (a start of a
//   record cut at a 4096-byte boundary with nothing after it, as a killed
//   run leaves it) is cut, when the caller allows it, exactly where a run
//   would cut it;
// - records glued on one line are split, each on a line of its own (a
//   person's line they were glued to stays as the line before them);
// - a record repeated keeps its first copy;
// - Ctrl+Z bytes on lines up to the last record or text they hide go; every line end becomes
//   CR LF; a byte-order mark goes;
// - only with Sort: records put in date order, stable, each person's line
//   with the record before it (lines before the first record stay first),
//   and every Ctrl+Z but the end mark goes, since any line may then come
//   before a record.
// Records of one date with different values, dates after today and dates
// that are no real date are found and left as they are.
//
// Memory: the buffer, the line being read, and the distinct records of the
// file being read (for its repeats and dates): bounded by the file's size,
// given back when the next file starts small.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

enum CheckKind {
    CheckNoLineEnd,   // the last line has no line end
    CheckTorn,        // ... and is a record torn at a page boundary
    CheckGlued,       // two or more records on one line
    CheckRepeat,      // a record the same as one before it
    CheckConflict,    // a record of a date an earlier one has, other values
    CheckOrder,       // a date before the one of the record before it
    CheckFuture,      // a date after today
    CheckUnreal,      // a date that is no day of the calendar
    CheckCtrlZ,       // a Ctrl+Z with records or text after it (or on a record's line)
    CheckLfOnly,      // lines ended by LF alone
    CheckCrOnly,      // lines ended by CR alone
    CheckBom,         // a byte-order mark at the start
    CheckCaseSplit,   // two files whose names differ only in letter case
    CheckKinds
};

// What the last line without its line end reads as.
enum CheckTail {
    CheckTailRecord,    // a whole record
    CheckTailDoubtful,  // a whole record ending at a 4096-byte boundary: may be cut in its volume
    CheckTailGlued,     // records glued to each other or to a person's line
    CheckTailNote,      // a person's line
    CheckTailTorn,      // a record torn where a killed run tears it
};

struct CheckFinding {
    CheckKind Kind = CheckNoLineEnd;
    long Line = 0;        // of the file, from 1
    long Other = 0;       // the line it relates to (the first copy, the first of its date), 0 none
    long Count = 0;       // lines of the kind, for the kinds told once per file
    CheckTail Tail = CheckTailRecord;
    std::string_view Text;   // the record's date, where it matters
    std::string_view Before; // the date it comes after, for CheckOrder
};

// Who hears of each finding, as it is found; the texts hold only during the call.
using CheckReportFn = void (*)(void* context, const CheckFinding& finding);

struct CheckSettings {
    std::string Today;     // YYYY-MM-DD: later dates are after today
    bool Sort = false;     // the mend puts records in date order
    bool MayCut = true;    // the mend may cut a torn record (no other run is converting)
};

struct CheckResult {
    long Lines = 0, Records = 0, Notes = 0;
    long Count[CheckKinds] = {};  // lines found of each kind (once per file for Bom)
    long LastRecordLine = 0;      // the last line holding a record, 0 for none
    long LastHiddenLine = 0;      // the last line a Ctrl+Z before it (or in it) hides, 0 for none
    off_t Size = 0;               // bytes read
    int Error = 0;                // errno of a read or write that failed
};

// Does the result name something the mend changes, or something it leaves?
bool CheckNeedsMend(const CheckResult& r, const CheckSettings& s);
bool CheckLeavesSome(const CheckResult& r, const CheckSettings& s);

// Reads fd from where it stands to its end once. With out >= 0 the mended
// bytes are written there; seen must then be this file's result of a look
// just before (the Ctrl+Z rule needs its LastRecordLine). report may be
// nullptr. False when a read or write failed (r.Error).
bool CheckStkFile(int fd, const CheckSettings& s, CheckResult& r, CheckReportFn report, void* context,
                  int out = -1, const CheckResult* seen = nullptr);

// The same over bytes in memory, the mended bytes into mended (for the tests
// and the fuzz harness): two passes, as a mend makes them.
CheckResult CheckStkBytes(std::string_view bytes, const CheckSettings& s, std::string* mended,
                          CheckReportFn report = nullptr, void* context = nullptr);
