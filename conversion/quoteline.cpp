#include "conversion/quoteline.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/numval.h"

namespace {

// Characters start..start+len-1 of the text at from, counted from 1;
// empty beyond the end.
std::string_view Mid(std::string_view s, size_t from, size_t start, size_t len) {
    if (from + start > s.size()) return {};
    return s.substr(from + start - 1, len);
}

// The numeric value of characters start..start+len-1, as of Mid.
double FieldValue(std::string_view s, size_t from, size_t start, size_t len) {
    if (from + start > s.size()) return 0;
    size_t at = from + start - 1;
    return NumericValue(s.data() + at, std::min(len, s.size() - at));
}

// The symbol as the record's file takes it: blanks at its end gone, the
// first blank inside it a "_".
void KeepSymbol(std::string_view symbol, QuoteText& t) {
    size_t length = symbol.size();
    while (length > 0 && symbol[length - 1] == ' ') --length;
    if (length > 0) std::memcpy(t.SymbolChars, symbol.data(), length);
    t.SymbolLength = length;
    for (size_t i = 0; i < length; ++i)
        if (t.SymbolChars[i] == ' ') {
            t.SymbolChars[i] = '_';
            break;
        }
}

}  // namespace

bool IsQuoteLine(std::string_view line) {
    // The point in its column and none before it: the first point is there.
    constexpr size_t At = QuotePointColumn - 1;
    if (line.size() <= At || line[At] != '.') return false;
    if constexpr (At == 22 && std::endian::native == std::endian::little) {
        // The 22 characters before it as three overlapping words.
        constexpr uint64_t Ones = 0x0101010101010101, Highs = Ones * 0x80;
        uint64_t w[3];
        std::memcpy(&w[0], line.data(), 8);
        std::memcpy(&w[1], line.data() + 8, 8);
        std::memcpy(&w[2], line.data() + 14, 8);
        uint64_t points = 0;
        for (uint64_t x : w) {
            x ^= Ones * '.';
            points |= ~(((x & ~Highs) + ~Highs) | x) & Highs;  // 0x80 in each byte that was '.'
        }
        return points == 0;
    }
    return std::memchr(line.data(), '.', At) == nullptr;
}

QuoteText CutQuoteView(std::string_view line) {
    QuoteText t;
    t.TextAt = line.find_first_not_of(' ');
    if (t.TextAt != std::string::npos && line.size() >= t.TextAt + DateColumnEnd) {
        // Every field whole.
        const char* text = line.data() + t.TextAt;
        KeepSymbol(std::string_view(text + SymbolColumn - 1, SymbolWidth), t);
        t.DateColumns = std::string_view(text + DateColumn - 1, DateWidth);
        return t;
    }
    KeepSymbol(Mid(line, t.TextAt, SymbolColumn, SymbolWidth), t);
    t.DateColumns = Mid(line, t.TextAt, DateColumn, DateWidth);
    return t;
}

QuoteFields CutQuoteText(std::string_view line) {
    QuoteText t = CutQuoteView(line);
    QuoteFields q;
    q.TextAt = t.TextAt;
    q.Symbol.assign(t.Symbol());
    q.DateColumns.assign(t.DateColumns);
    return q;
}

void ReadQuoteNumbers(std::string_view line, float volumeFactor, QuoteFields& q) {
    // A value beyond a float leaves its variable as the last quote left it.
    TakeSingle((double)volumeFactor * FieldValue(line, q.TextAt, VolumeColumn, NumberWidth), q.Volume);
    TakeSingle(FieldValue(line, q.TextAt, Price1Column, NumberWidth), q.Price1);
    TakeSingle(FieldValue(line, q.TextAt, Price2Column, NumberWidth), q.Price2);
    TakeSingle(FieldValue(line, q.TextAt, Price3Column, NumberWidth), q.Price3);
}

QuoteFields CutQuoteLine(const std::string& line, float volumeFactor) {
    QuoteFields q = CutQuoteText(line);
    ReadQuoteNumbers(line, volumeFactor, q);
    return q;
}
