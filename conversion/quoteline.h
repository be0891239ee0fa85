// The fields of a quote line, at their fixed columns. A quote line has its
// first "." in the point column of the line as read; its fields are
// counted from its first non-blank character.
#pragma once
#include <cstddef>
#include <string_view>

// A field of a quote line: its first column (from 1) and its width.
struct CaptureField {
    size_t Column, Width;
    constexpr size_t End() const { return Column + Width - 1; }  // its last column
};

// Every column the conversion reads from a capture, in this one table.
struct CaptureLayout {
    size_t PointColumn;  // a quote line's first "."
    CaptureField Symbol, Volume, Price1, Price2, Price3, Date;
    size_t TimeColonAt;  // a ":" at this place in the date (from 1): a time of day
};
constexpr CaptureLayout Capture = {
    .PointColumn = 23,
    .Symbol = {1, 7},
    .Volume = {10, 8},
    .Price1 = {19, 8},
    .Price2 = {29, 8},
    .Price3 = {39, 8},
    .Date = {63, 5},
    .TimeColonAt = 3,
};

// The table's columns by the names the conversion and its tests use.
constexpr size_t QuotePointColumn = Capture.PointColumn;
constexpr size_t SymbolColumn = Capture.Symbol.Column;
constexpr size_t SymbolWidth = Capture.Symbol.Width;
constexpr size_t NumberWidth = Capture.Volume.Width;  // of the volume and each price
constexpr size_t VolumeColumn = Capture.Volume.Column;
constexpr size_t Price1Column = Capture.Price1.Column;
constexpr size_t Price2Column = Capture.Price2.Column;
constexpr size_t Price3Column = Capture.Price3.Column;
constexpr size_t DateColumn = Capture.Date.Column;
constexpr size_t DateWidth = Capture.Date.Width;
constexpr size_t TimeColonColumn = Capture.Date.Column + Capture.TimeColonAt - 1;
// The last column a record needs: a line that ends before it has no date.
constexpr size_t DateColumnEnd = Capture.Date.End();
static_assert(Capture.Price1.Width == NumberWidth && Capture.Price2.Width == NumberWidth &&
                  Capture.Price3.Width == NumberWidth,
              "the numbers share one width");
static_assert(Capture.TimeColonAt >= 1 && Capture.TimeColonAt <= Capture.Date.Width, "the colon is in the date");

// Is the line's first "." in the point column?
bool IsQuoteLine(std::string_view line);

// A quote line cut at the table's columns, without a copy of the line: the
// symbol as its file takes it in its own few characters, each other field
// a view of the line (valid while it is), shorter or empty where the line
// ends before.
struct QuoteText {
    size_t TextAt = 0;  // where in the line the quote's text starts (its first non-blank)
    char SymbolChars[SymbolWidth] = {};
    size_t SymbolLength = 0;
    std::string_view Volume, Price1, Price2, Price3;
    std::string_view DateColumns;
    std::string_view Symbol() const { return {SymbolChars, SymbolLength}; }
    // The line reaches the date's last column.
    bool DateWhole() const { return DateColumns.size() == DateWidth; }
};
QuoteText CutQuoteView(std::string_view line);

// The numbers of a cut quote line: each field's numeric value as a single;
// the volume's times volumeFactor, in double precision, before it is.
struct QuoteNumbers {
    float Volume = 0;
    float Price1 = 0, Price2 = 0, Price3 = 0;
};
// A value beyond a float is a failing step (ERRTRAP) that leaves its
// variable in n as the last quote left it.
void ReadQuoteNumbers(const QuoteText& q, float volumeFactor, QuoteNumbers& n);
