// The end of a price-history file, looked at once per run before the run's
// first write to it, and the records it held before the run.
//
// The rule for what follows the file's last line end (its tail), dealt with
// just before the run's first write to the file:
// - nothing: the file is well ended, the record goes after it;
// - an end mark: a run of Ctrl+Z, CR and LF bytes after the last line
//   that holds a Ctrl+Z (after a Ctrl+Z a DOS program reads nothing):
//   removed from its first Ctrl+Z on, and what is left is looked at as
//   below. A Ctrl+Z with other text after it, anywhere in the file, hides
//   that text from DOS programs: nothing is written after it (HiddenLine);
// - a record cut by a kill: a kill tears a write only at a page boundary of
//   the file (a multiple of 4096 bytes), so only a tail that ends exactly at
//   one and is a proper start of a record in the form this program writes
//   (FileEndRecordStart) can be one. It is cut off; a tail that reads as a
//   whole record there, without a CR, may be a record cut inside its
//   volume: when the record written is that tail and more, only the rest of
//   it is written;
// - anything else (a whole record, a hand edit, another tool's line, a
//   note): it stays and gets its line end, the record on a line of its own.
// No byte of a whole record, and no line a kill cannot have made, is ever
// removed. What the rule can still get wrong: a line of this program's form
// cut by hand exactly at a page boundary is taken for a torn one; a record
// cut inside its volume at a page boundary whose whole record this run does
// not write stays with its short volume (the report says its line end was
// added, so it can be checked).
//
// Records held: a record is the same as one its file held before this run
// when the two lines are byte for byte equal (line ends aside). At the
// run's first look at a file the whole file is read once, from its start,
// through one buffer of fixed size, and the lines equal to one of the run's
// records for that file are counted; each copy held stands for one record
// of the run, in the run's order. So the order of dates in the file or the
// capture does not matter, and memory does not grow with the file.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// The files appended to hold records, one a line: a record starts with a
// double quote and, with its CR LF, is at most this long.
constexpr size_t DosRecordMax = 194;

// The page size a kill tears writes at.
constexpr off_t FileEndPage = 4096;

// The start of every record this program writes: a quote, the ten bytes
// of its date, a quote and a comma.
constexpr size_t RecordHeadLength = 13;
inline bool StartsAsRecord(std::string_view text) {
    return text.size() >= RecordHeadLength && text[0] == '"' && text[11] == '"' && text[12] == ',';
}

// A record in the form this program writes, without its line end: a quoted
// date of ten printable characters, three prices of one width (or "%" and
// a value too wide), the volume, comma-separated.
bool FileEndWholeRecord(const char* bytes, size_t n);

// Some non-empty continuation of bytes makes a whole record of it.
bool FileEndRecordStart(const char* bytes, size_t n);

enum FileEndShape {
    FileEndNone,      // ends with a line end (or is empty)
    FileEndTorn,      // a proper start of a record, cut at a page boundary
    FileEndWhole,     // a whole record, without its line end
    FileEndDoubtful,  // a whole record at a page boundary, no CR: may be cut in its volume
    FileEndOther,     // anything else
};

struct FileEndTail {
    FileEndShape Shape = FileEndNone;
    bool Mark = false;     // the file ends in an end mark; Shape tells what is before it
    off_t MarkAt = 0;      // where the mark starts (its first Ctrl+Z)
    long HiddenLine = 0;   // the line (from 1) of a Ctrl+Z with other text after it, 0 for none
    off_t Size = 0;        // of the file
    char Last = '\n';      // the last byte before a mark
    std::string Bytes;     // after the last line end, without a mark; empty for one
                           // as long as a record or longer (its Shape is Other)
};

// Reads a file's end, one read of its last bytes. size < 0 asks for the
// size afresh. False (errno set) when it cannot be read.
bool ReadFileEndTail(int fd, off_t size, FileEndTail& t);

// Copies held of records (without line end), by record: the distinct texts
// where they already are (the run's plan keeps them), found through a table
// of numbers, so that a text looked for costs no heap object or copy of
// its own.
struct FileEndCountsEntry {
    const char* Head = nullptr;  // the text's first HeadLength bytes: 13 when it starts as a record, else 0
    const char* Text = nullptr;  // the rest of it
    uint32_t Length = 0;         // of the whole text
    uint32_t HeadLength = 0;
    uint32_t Hash = 0;
    int Copies = 0;
    bool Twice = false;  // the same text as an entry before it: never found
};
struct FileEndCounts {
    std::vector<FileEndCountsEntry> Entries;  // a text added twice: once, the other with Twice
    std::vector<uint32_t> Slots;  // entry + 1, 0 for none; a power of two long
    size_t Held = 0;              // entries with a copy not yet matched
    // Entries from Tabled on are not in Slots yet: they go there at the
    // first look-up, so that a file none of whose lines can be one of them
    // costs no table.
    size_t Tabled = 0;
    // The heads the texts start with (up to 8 kept), or AnyLine: a text
    // without one was added, or more heads: a line is looked up whatever
    // it starts with.
    const char* Heads[8] = {};
    size_t HeadCount = 0;
    bool AnyLine = false;
};
// Adds text to be looked for (once, however often it is added). The text
// is not copied: it must stay, unchanged, as long as counts is used.
void FileEndCountsAdd(FileEndCounts& counts, std::string_view text);
// Room for that many more texts, so that adding them grows nothing.
void FileEndCountsReserve(FileEndCounts& counts, size_t texts);
// The entry of text, or nullptr.
FileEndCountsEntry* FileEndCountsFind(FileEndCounts& counts, std::string_view text);
// Can the line (without line end) be one of the texts? False only when it
// cannot: it starts with none of their heads.
bool FileEndCountsMayHold(const FileEndCounts& counts, std::string_view line);

// Reads the file of size bytes once, from its start (size < 0: of a size
// not asked for, read until a short read; a file as long as the buffer or
// longer is then asked its size, and anything but a regular file gives
// false with errno ESPIPE): its tail into t, and
// for each record among the keys of held, the lines equal to it (line ends
// aside; a tail that stays counts as a line). False (errno set) when it
// cannot be read.
bool FileEndLook(int fd, off_t size, FileEndTail& t, FileEndCounts& held);

// What a run knows of one file between its first look and the run's last
// record for it.
struct FileEndState {
    FileEndTail Tail;     // as seen at the look, mended at the first write
    FileEndCounts Held;   // copies held not yet matched by a record
};

// The state of a file of the append directory, by its stored spelling;
// FileEndFind gives nullptr when the run keeps none; FileEndForget drops
// all (at the end of a run, or a new directory).
FileEndState& FileEndOf(const std::string& name);
FileEndState* FileEndFind(const std::string& name);
void FileEndDrop(const std::string& name);
void FileEndForget();

// True, and one copy fewer held, when record (with or without its line
// end) was held.
bool FileEndTake(FileEndState& e, std::string_view record);
