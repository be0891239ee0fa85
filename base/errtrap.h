// The program-wide error trap. Every failing operation reports its
// BASIC-style error code here; the failed step has no further effect and the
// caller goes on with its next step.
#pragma once
#include <string>

// BASIC error codes used by the program.
constexpr int ErrBadFileName = 64;      // also: name too long, bad characters
constexpr int ErrFileNotFound = 53;
constexpr int ErrPathNotFound = 76;
constexpr int ErrPermissionDenied = 70;
constexpr int ErrDiskFull = 61;
constexpr int ErrDeviceUnavailable = 68; // drive letter with no mapping
constexpr int ErrPathFileAccess = 75;    // e.g. a directory opened as a file
constexpr int ErrBadFileMode = 54;       // a FIFO, device or socket where a regular file belongs
constexpr int ErrDeviceIO = 57;
constexpr int ErrTooManyFiles = 67;
constexpr int ErrIllegalFunctionCall = 5;
constexpr int ErrOverflow = 6;           // a value beyond a 32-bit float

// Reasons told apart for their messages where BASIC has one code for them:
// the code is in their last three digits, and the trap keeps that code.
constexpr int ErrReadOnlyFileSystem = 1000 + ErrPermissionDenied;
constexpr int ErrEndUnreadable = 2000 + ErrPermissionDenied;  // a file that may be written, not read
constexpr int ErrFileSizeLimit = 1000 + ErrDiskFull;  // over the file-size limit (ulimit -f)
constexpr int ErrQuotaFull = 2000 + ErrDiskFull;      // the user's disk quota used up
constexpr int ErrBehindMark = 1000 + ErrPathFileAccess;  // text after a Ctrl+Z end mark
constexpr int ErrFolderUnlisted = 3000 + ErrPermissionDenied;  // a folder that may be written, not listed
inline int BasicErrorCode(int code) { return code >= 1000 ? code % 1000 : code; }

// Stage marks kept in ErrorStage.
constexpr int StageStartup = 0;
constexpr int StageMain = 1;
constexpr int StagePrompt = 3;
constexpr int StageConvert = 5;

void ERRTRAP(const int& code);

// The trap's record of the last failure: its code (BasicErrorCode's) and
// the stage mark it came under, kept until the next failure; the not-found
// window clears the code. The trap itself decides by them what to show.
// The steps that must know whether they failed look at the codes their
// operations return, so the record is what a failure left behind: what the
// tests read to see that a failure was trapped, and under which mark.
extern int LastErrorCode;
extern int LastErrorStage;
