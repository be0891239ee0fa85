// Test seam: a quote line cut into all its fields at once, copied, as the
// tests and fuzz harnesses compare them (quoteline.h).
#pragma once
#include <cstddef>
#include <string>

#include "conversion/quoteline.h"

struct QuoteFields {
    size_t TextAt = 0;   // where in the line the quote's text starts (its first non-blank)
    std::string Symbol;  // blanks at its end gone, a blank inside it a "_"
    float Volume = 0;    // times the volume factor
    float Price1 = 0, Price2 = 0, Price3 = 0;
    std::string DateColumns;  // fewer than five characters when the line ends before
};

// CutQuoteView and ReadQuoteNumbers of the line, copied.
inline QuoteFields CutQuoteLine(const std::string& line, float volumeFactor) {
    const QuoteText t = CutQuoteView(line);
    QuoteNumbers n;
    ReadQuoteNumbers(t, volumeFactor, n);
    QuoteFields q;
    q.TextAt = t.TextAt;
    q.Symbol.assign(t.Symbol());
    q.Volume = n.Volume;
    q.Price1 = n.Price1;
    q.Price2 = n.Price2;
    q.Price3 = n.Price3;
    q.DateColumns.assign(t.DateColumns);
    return q;
}
