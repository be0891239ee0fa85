// The date of a quote from its date columns (quoteline.h) and the capture's day:
// a time of day is that day; a month and day take the year that makes them
// the latest real date not more than one day after it, whatever the century.
#pragma once
#include <string>
#include <string_view>

struct DatedQuote {
    std::string Date;         // the record's date field: always 10 characters
    bool TimeOfDay = false;   // ":" in the middle column
    bool NoRealDate = false;  // the columns are no real month and day: a WARNING
    bool AfterDay = false;    // and what they give lies more than a day after the capture's day
};

// columns: the quote's date columns (fewer when its line ends before);
// captureDay in DateText's form, MM-DD-YYYY. Trailing blanks of the columns
// do not count, and the date is FIXDATE's first ten characters, as a record
// keeps them. A month and day, as FIXDATE reads them (5/14, 25/12 day first),
// that some year makes real get the year; 29 February comes from the last
// year that had one. Anything else is stored as FIXDATE gives it with the
// capture's two year digits, and marked: also a byte below 32 anywhere in
// the columns.
DatedQuote DateQuote(const std::string& columns, const std::string& captureDay);

// A run dates its quotes against one day. The date of each distinct text is
// worked out once per run; what DateOfQuote returns holds until its next call.
void StartQuoteDates(const std::string& captureDay, const std::string& today);
const DatedQuote& DateOfQuote(std::string_view columns);

// How many quotes the run has dated by a time of day so far.
long QuoteDatesTimesOfDay();

// The report's line when the run dated time-of-day quotes by a capture's day
// other than today ("time-of-day quotes dated 2026-12-19, the day
// QUOTES.TXT was saved"); "" otherwise. capture is the file's path; the
// name is the one stored, whatever the letter case it was given in.
std::string QuoteDayNote(const std::string& capture);

// What a WARNING line says of a marked date: the columns and the date
// stored, each with any byte below 32 shown as ^@ to ^_.
std::string DateWarningText(const std::string& columns, const DatedQuote& dated);
