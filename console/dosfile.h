// The DOS path layer: every file the program touches goes through here.
//
// A DOS path uses "\" or "/" between components and may start with a drive
// letter ("C:"). A drive letter maps to a host directory given by the
// environment variable RAVLET_DRIVE_<letter> (for example RAVLET_DRIVE_C=/srv/dos/c);
// a drive with no mapping fails with error 68. A path that starts with a
// separator starts at the host root; any other path is relative to the
// current directory (of its drive, when it names one). Each component is
// matched against what exists case-insensitively, the exact spelling first
// (among several other spellings, the first in byte order); a new file gets
// the spelling given. "." and ".." are taken by name; ".." never climbs above
// a drive's directory or the host root. Names are used literally, byte for
// byte; a ":" after the drive is a bad file name (64).
//
// Failing operations report a BASIC error code to ERRTRAP and return false.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Maps dosPath to a host path. With mustExist the whole path must exist;
// otherwise only its directory must (the last component keeps its spelling
// when nothing matches it). Returns 0 or a BASIC error code; reports nothing.
int DosToHost(const std::string& dosPath, bool mustExist, std::string& hostPath);

// A capture file open for reading, line by line.
constexpr size_t DosLineKeep = 4096;  // bytes of a line kept; the rest is skipped
// Open files are known to the layer, so that DosCloseAll can close them; a
// DosFile is closed when it goes away and is never copied.
struct DosFile {
    DosFile() = default;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile();
    int Fd = -1;
    std::vector<char> Buffer;
    size_t Pos = 0, Len = 0;
    bool SourceDone = false;   // read() has returned 0
    bool LastWasCR = false;    // a CR ended the last line: a LF right after it belongs to it
    bool LineTruncated = false;
    bool LineEnded = false;    // the last line read ended with a line end (not cut off by the end of file)
    long LinesRead = 0;        // whole lines handed out so far
    int ReadError = 0;         // BASIC code of a failed read: nothing more is read
};

// Opens a regular file for reading. A directory, FIFO, device or socket is
// refused at once (75 for a directory, 54 for the others) and never blocks.
bool DosOpenRead(const std::string& dosPath, DosFile& file);
// One line without its end (CR LF, LF or CR). A line longer than DosLineKeep
// keeps its first DosLineKeep bytes and LineTruncated is set. False at end of
// file, and when a read fails: then ReadError holds the code, the line being
// read is dropped (it is not whole) and the file counts as at its end.
bool DosReadLine(DosFile& file, std::string& line);
// True once the last line has been read.
bool DosAtEnd(DosFile& file);
void DosClose(DosFile& file);

// The files appended to hold records, one a line: a record starts with a
// double quote and, with its CR LF, is at most this long.
constexpr size_t DosRecordMax = 194;

// Opens dosPath for appending (creating it), writes bytes with one write,
// closes it. A short write is reported as disk full, and the file is cut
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
// other: each holds a shared lock on it while it converts, a torn record is
// cut only while no other run holds one (it could be that run's record
// being written), and finding that a name is missing and making its file is
// one step against the other runs, so that two spellings make one file.
bool DosAppend(const std::string& dosPath, const std::string& bytes);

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

// Does a file (not a directory) of this name exist? Reports nothing.
bool DosFileExists(const std::string& dosPath);

// Does a name match a DOS wildcard ("*", "?")? Name and extension (after the
// last ".") are compared as two fields, letter case ignored; "*" matches the
// rest of its field, "?" one character or the field's end.
bool DosWildMatch(const std::string& pattern, const std::string& name);

// Names (as stored) of the files in the pattern's directory that match its
// last component, a DOS wildcard (none: every file); regular files only,
// sorted by name with letter case ignored. Names starting with "." show only
// for a pattern that starts with one. Reports 53 when none match, or the
// code of a directory that is not there.
bool DosListMatches(const std::string& dosPattern, std::vector<std::string>& names);

// Finds name in a host directory, the exact spelling first, then any spelling
// that differs only in letter case. Returns 0 or a BASIC error code.
int DosFindInHostDir(const std::string& hostDir, const std::string& name, std::string& hostPath);

// The host directory that RAVLET_DRIVE_<letter> gives a drive (either letter
// case), "" when the drive has none.
std::string DosDriveHostDir(char letter);

// Closes every file the layer holds open, and ends the run in the data
// directory: its lock goes, and file ends are looked at again next time.
void DosCloseAll();
