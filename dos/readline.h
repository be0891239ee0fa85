// Capture and settings files read line by line through the DOS path layer.
// Only regular files are read: anything else is refused on open, which
// never waits (a FIFO without a writer, a device).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    std::unique_ptr<char[]> Buffer;  // not zeroed: a small file costs no 64 KiB of writes
    size_t BufferSize = 0;
    size_t Pos = 0, Len = 0;
    bool SourceDone = false;   // read() has returned 0
    bool LastWasCR = false;    // a CR ended the last line: a LF right after it belongs to it
    bool LineTruncated = false;
    bool LineEnded = false;    // the last line read ended with a line end (not cut off by the end of file)
    long LinesRead = 0;        // whole lines handed out so far
    int ReadError = 0;         // BASIC code of a failed read: nothing more is read
};

// Opens a regular file for reading: 0, or the BASIC error code of the
// failure, which the caller reports. A directory, FIFO, device or socket is
// refused at once (75 for a directory, 54 for the others) and never blocks.
int DosOpenRead(const std::string& dosPath, DosFile& file);
// One line without its end (CR LF, LF or CR). A line longer than DosLineKeep
// keeps its first DosLineKeep bytes and LineTruncated is set. False at end of
// file, and when a read fails: then ReadError holds the code (for the caller
// to report), the line being read is dropped (it is not whole) and the file
// counts as at its end.
bool DosReadLine(DosFile& file, std::string& line);
// DosReadLine without a copy where it can: line views the line in the
// file's buffer when it lies there whole, else in spill, which holds it. A
// view of the buffer holds until the file is read again. False at the end
// of the file, line untouched, and after a read that failed, line "".
bool DosReadLineView(DosFile& file, std::string_view& line, std::string& spill);
// Back to the file's start, to be read again from its first line as if
// just opened: 0, or the BASIC error code of the failure.
int DosRewind(DosFile& file);
void DosClose(DosFile& file);

// Closes every file open for reading (the end of a run).
void DosCloseReads();
