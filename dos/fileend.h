// The end of a price-history file, looked at once per run before records
// are appended to it, and the records it held before the run.
//
// The rule for what follows the file's last line end (its tail), dealt with
// just before the run's first write to the file:
// - nothing: the file is well ended, the record goes after it;
// - one Ctrl+Z as the very last byte (the DOS end mark, after which a DOS
//   program reads nothing): removed, and what is left is looked at as
//   below; a Ctrl+Z with any byte after it (another Ctrl+Z too) stays;
// - a whole record in the form this program writes (a quoted date, three
//   prices, the volume, "%" marks and a last CR included): it stays and gets
//   its line end. A kill tears a write only at a page boundary of the file
//   (a multiple of 4096 bytes), so a tail that ends elsewhere is whole for
//   certain. One that ends at such a boundary, without a CR, may be a record
//   cut inside its volume: when the record written is that tail and more,
//   the tail was that record being written, and only the rest of it is
//   written; otherwise the tail stays and gets its line end;
// - a record torn by a killed run (a double quote first, shorter than
//   DosRecordMax, printable, not whole): cut off;
// - anything else: stays, the record on a line of its own after it.
// No byte of a whole record is ever removed. What the rule can still get
// wrong: a record cut inside its volume at a page boundary whose whole
// record this run does not write stays with its short volume (the report
// says its line end was added, so it can be checked); a whole record
// without line end that ends at a page boundary and is the start of the
// record written (the same date and prices, a longer volume) becomes that
// record.
//
// Records held: a record is the same as one its file held before this run
// when the two lines are byte for byte equal (line ends aside). It is looked
// for among the file's last records, read backwards in blocks (the first
// look's 1 KB, then 16 KB each) as far as the dates reach its own: up to and
// including the first block that holds no record of its date or later. So a
// record of a later date than all in the first look costs no read, a file
// kept in date order is searched through all its records of that date and
// later, and one whose last run appended days out of order (a time of day
// is today, beside the dates of other days) still has that run's records
// found while they lie within a block of each other. Each byte is read at
// most once per run.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// The files appended to hold records, one a line: a record starts with a
// double quote and, with its CR LF, is at most this long.
constexpr size_t DosRecordMax = 194;

// The page size a kill tears writes at.
constexpr off_t FileEndPage = 4096;

// A record in the form this program writes, without its line end.
bool FileEndWholeRecord(const char* bytes, size_t n);

enum FileEndShape {
    FileEndNone,      // ends with a line end (or is empty)
    FileEndTorn,      // a record torn by a killed run
    FileEndWhole,     // a whole record, without its line end
    FileEndDoubtful,  // looks whole, but ends at a page boundary: may be torn in its volume
    FileEndOther,     // anything else
};

struct FileEndTail {
    FileEndShape Shape = FileEndNone;
    bool Mark = false;     // the last byte is a Ctrl+Z alone; Shape tells what is before it
    off_t Size = 0;        // of the file
    char Last = '\n';      // the last byte before a mark
    std::string Bytes;     // after the last line end, without a mark
    std::string Window;    // the file's last bytes, as read
};

// Reads a file's end, one read of its last bytes. size < 0 asks for the
// size afresh. A file that cannot be read counts as well ended.
FileEndTail ReadFileEndTail(int fd, off_t size);

// Lines read from a file's end; its records of HeldFrom and later are in
// the Held of its file.
constexpr const char* FileEndNoneHeld = "~~~~~~~~~~";  // after every date
struct FileEndBlock {
    std::string Bytes;
    std::string HeldFrom;
};

// What a run knows of one file's records before its first write there.
struct FileEndState {
    bool Readable = false;  // its end was read: the records below tell
    bool Written = false;   // the run has written to the file: its tail is dealt with
    off_t Reach = 0;          // the file is read from here to its end
    std::string FrontLatest;  // the latest date in the block read last ("" for none)
    std::vector<FileEndBlock> Blocks;  // the whole lines read, the last ones first
    std::unordered_map<std::string, int> Held;  // record -> copies
};

// The state of a file of the append directory, by its stored spelling;
// FileEndForget drops all (at the end of a run, or a new directory).
FileEndState& FileEndOf(const std::string& name);
// The state of a file, nullptr when the run keeps none for it.
FileEndState* FileEndFind(const std::string& name);
void FileEndForget();

// Starts the state from the first look at the file's end.
void FileEndSeed(FileEndState& e, const FileEndTail& t);

// Whether the file must be read further back before FileEndTake can tell
// about record (with or without its line end).
bool FileEndWantsRead(const FileEndState& e, const std::string& record);

// Reads back from Reach until the dates reach that of record.
void FileEndReadBack(int fd, FileEndState& e, const std::string& record);

// True, and one copy fewer held, when record was held.
bool FileEndTake(FileEndState& e, const std::string& record);
