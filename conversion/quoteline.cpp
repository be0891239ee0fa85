#include "conversion/quoteline.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/numval.h"

namespace {

// A field of the quote's text (from its first non-blank): empty beyond its
// end, shorter where the text ends inside it.
std::string_view Field(std::string_view text, const CaptureField& f) {
    if (f.Column > text.size()) return {};
    return text.substr(f.Column - 1, f.Width);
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

// A field's numeric value; an empty one (beyond the line's end) gives 0.
double ValueOf(std::string_view field) { return field.empty() ? 0 : NumericValue(field.data(), field.size()); }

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
    const std::string_view text = t.TextAt == std::string_view::npos ? std::string_view() : line.substr(t.TextAt);
    KeepSymbol(Field(text, Capture.Symbol), t);
    t.Volume = Field(text, Capture.Volume);
    t.Price1 = Field(text, Capture.Price1);
    t.Price2 = Field(text, Capture.Price2);
    t.Price3 = Field(text, Capture.Price3);
    t.DateColumns = Field(text, Capture.Date);
    return t;
}

void ReadQuoteNumbers(const QuoteText& q, float volumeFactor, QuoteNumbers& n) {
    // A value beyond a float leaves its variable as the last quote left it.
    TakeSingle((double)volumeFactor * ValueOf(q.Volume), n.Volume);
    TakeSingle(ValueOf(q.Price1), n.Price1);
    TakeSingle(ValueOf(q.Price2), n.Price2);
    TakeSingle(ValueOf(q.Price3), n.Price3);
}
