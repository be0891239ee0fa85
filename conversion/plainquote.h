// The record line of a quote whose numbers have the capture's plain form,
// made straight from their text: each price four places of blanks then
// digits, a point and three decimals; the volume blanks then at most seven
// significant digits; the volume factor 1. Such a price reads to a float
// that rounds back to its own thousandths (below 10^4 a float is nearer
// than half a thousandth), and such a volume is its own float, so the
// record holds the fields' digits, their leading zeros gone.
#pragma once
#include <cstddef>
#include <string>

// Room for the longest plain record line and eight characters to spare.
constexpr size_t PlainRecordRoom = 72;

// The quote's text at text (from its first non-blank, length characters):
// its record line as QuoteRecordLineInto makes it from the fields as
// CutQuoteLine reads them, written at record; its length. 0 for any other
// form.
size_t PlainQuoteRecordLine(const char* text, size_t length, float volumeFactor, const std::string& quoteDate,
                            char (&record)[PlainRecordRoom]);
