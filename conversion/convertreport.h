// The conversion's report in the text window: a line for each record (with
// the echo off, a mark) and its tone, what was done at a file's end, the
// warnings, and the summary at the end of the run.
#pragma once
#include <string>

#include "conversion/convertresult.h"
#include "store/append.h"

// One reason records were lost, with the file it struck, in plain words, the
// same on the screen and in the end lines: "DATA\XYZ.STK is a folder, not a
// file", "DATA\A|B.STK: symbol is not a file name", "... (and other files)"
// when it struck more than one.
std::string LostText(const LostReason& reason);

// What became of a quote line's record.
enum RecordFate {
    RecordStored,   // appended
    RecordAlready,  // its file held it before the run: nothing written, nothing lost
    RecordLost,     // not stored, for reason
};

// The report of one record: record is its text without the line end,
// quoteText the capture's line. A lost record never looks like a stored
// one, on screen or by ear.
void ReportRecord(RecordFate fate, bool echo, const std::string& targetFile, const std::string& quoteText,
                  const std::string& record, const std::string& reason);

// What the append did at the end of the file, on a line of its own: a record
// torn by a run that was killed, cut off, finished or left; a whole last
// record given its line end; the DOS end mark removed.
void ReportTail(const std::string& targetFile, const DosTailNote& note);

// Something stored that the user should look at, on a line of its own.
void ReportWarning(const std::string& targetFile, const std::string& what);

// Where a stop ended the run: "Stopped after N records of FILE", or, with
// no capture, that none was converted.
std::string StoppedText(const std::string& capture, long records);

// The capture could not be opened: why, and nothing was read.
void ReportUnreadable(const std::string& capture, const std::string& why);

// The end of the run: "END OF DATA", or where the reading ended and why;
// the records lost (each reason once, with the echo off), those already
// stored, the dates no rule makes real, the day time-of-day quotes were
// dated by, the torn records, a capture that may be cut short. linesRead
// is where a failed read stopped.
void ReportEnd(const ConvertResult& result, const std::string& capture, long linesRead, bool echo);

// The warning for a capture saved on day (YYYY-MM-DD), after today.
std::string FutureCaptureText(const std::string& day);
