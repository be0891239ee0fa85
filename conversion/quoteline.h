// The fields of a quote line, at their fixed columns. A quote line has its
// first "." in column 23 of the line; its fields are counted from its first
// non-blank character.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t QuotePointColumn = 23;  // of the line as read
constexpr size_t SymbolColumn = 1;
constexpr size_t SymbolWidth = 7;
constexpr size_t NumberWidth = 8;        // of the volume and each price
constexpr size_t VolumeColumn = 10;
constexpr size_t Price1Column = 19;
constexpr size_t Price2Column = 29;
constexpr size_t Price3Column = 39;
constexpr size_t DateColumn = 63;
constexpr size_t DateWidth = 5;
constexpr size_t TimeColonColumn = 65;   // ":" there: the date is a time of day
// The last column a record needs: a line that ends before it has no date.
constexpr size_t DateColumnEnd = DateColumn + DateWidth - 1;

// Is the line's first "." in column 23?
bool IsQuoteLine(std::string_view line);

struct QuoteFields {
    size_t TextAt = 0;   // where in the line the quote's text starts (its first non-blank)
    std::string Symbol;  // blanks at its end gone, a blank inside it a "_"
    float Volume = 0;    // times the volume factor
    float Price1 = 0, Price2 = 0, Price3 = 0;
    std::string DateColumns;  // fewer than five characters when the line ends before
};

// Cuts a quote line into its fields; the volume is scaled by volumeFactor
// before it is stored as a single. A number beyond a single's range is a
// failing step (ERRTRAP) that leaves its field as it was: ReadQuoteNumbers
// keeps q's previous numbers there.
QuoteFields CutQuoteLine(const std::string& line, float volumeFactor);

// CutQuoteLine in two steps: the text's place, the symbol and the date
// columns (the numbers left 0), then the numbers of that text.
QuoteFields CutQuoteText(std::string_view line);
void ReadQuoteNumbers(std::string_view line, float volumeFactor, QuoteFields& q);

// CutQuoteText without a copy of the line: the symbol in its own few
// characters, the date columns a view of the line (valid while it is).
struct QuoteText {
    size_t TextAt = 0;
    char SymbolChars[SymbolWidth] = {};
    size_t SymbolLength = 0;
    std::string_view DateColumns;
    std::string_view Symbol() const { return {SymbolChars, SymbolLength}; }
};
QuoteText CutQuoteView(std::string_view line);
