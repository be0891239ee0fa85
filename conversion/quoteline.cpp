#include "conversion/quoteline.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/numval.h"

namespace {

// Characters start..start+len-1 of the text at from, counted from 1, into
// out (whose room is used again); empty beyond the end.
void Mid(std::string_view s, size_t from, size_t start, size_t len, std::string& out) {
    if (from + start > s.size()) {
        out.clear();
        return;
    }
    out.assign(s.substr(from + start - 1, len));
}

// The numeric value of characters start..start+len-1, as of Mid.
double FieldValue(std::string_view s, size_t from, size_t start, size_t len) {
    if (from + start > s.size()) return 0;
    size_t at = from + start - 1;
    return NumericValue(s.data() + at, std::min(len, s.size() - at));
}

// The symbol and the date columns of a quote whose text (at text) reaches
// past its date: each field whole, as Mid takes them then.
void WholeQuoteText(const char* text, QuoteFields& q) {
    const char* symbol = text + SymbolColumn - 1;
    size_t length = SymbolWidth;
    while (length > 0 && symbol[length - 1] == ' ') --length;
    q.Symbol.assign(symbol, length);
    for (char& c : q.Symbol)
        if (c == ' ') {
            c = '_';
            break;
        }
    q.DateColumns.assign(text + DateColumn - 1, DateWidth);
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

QuoteFields CutQuoteText(std::string_view line) {
    QuoteFields q;
    q.TextAt = line.find_first_not_of(' ');
    if (q.TextAt != std::string::npos && line.size() >= q.TextAt + DateColumnEnd) {
        WholeQuoteText(line.data() + q.TextAt, q);
        return q;
    }
    Mid(line, q.TextAt, SymbolColumn, SymbolWidth, q.Symbol);
    q.Symbol.erase(q.Symbol.find_last_not_of(' ') + 1);
    size_t blank = q.Symbol.find(' ');
    if (blank != std::string::npos) q.Symbol[blank] = '_';
    Mid(line, q.TextAt, DateColumn, DateWidth, q.DateColumns);
    return q;
}

void ReadQuoteNumbers(std::string_view line, float volumeFactor, QuoteFields& q) {
    q.Volume = ToSingle((double)volumeFactor * FieldValue(line, q.TextAt, VolumeColumn, NumberWidth));
    q.Price1 = ToSingle(FieldValue(line, q.TextAt, Price1Column, NumberWidth));
    q.Price2 = ToSingle(FieldValue(line, q.TextAt, Price2Column, NumberWidth));
    q.Price3 = ToSingle(FieldValue(line, q.TextAt, Price3Column, NumberWidth));
}

QuoteFields CutQuoteLine(const std::string& line, float volumeFactor) {
    QuoteFields q = CutQuoteText(line);
    ReadQuoteNumbers(line, volumeFactor, q);
    return q;
}
