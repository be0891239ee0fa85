#include "conversion/quoteline.h"

#include <algorithm>

#include "base/numval.h"

namespace {

// Characters start..start+len-1 of the text at from, counted from 1, into
// out (whose room is used again); empty beyond the end.
void Mid(const std::string& s, size_t from, size_t start, size_t len, std::string& out) {
    if (from + start > s.size()) {
        out.clear();
        return;
    }
    out.assign(s, from + start - 1, len);
}

// The numeric value of characters start..start+len-1, as of Mid.
double FieldValue(const std::string& s, size_t from, size_t start, size_t len) {
    if (from + start > s.size()) return 0;
    size_t at = from + start - 1;
    return NumericValue(s.data() + at, std::min(len, s.size() - at));
}

}  // namespace

bool IsQuoteLine(const std::string& line) { return line.find('.') == QuotePointColumn - 1; }

QuoteFields CutQuoteLine(const std::string& line, float volumeFactor) {
    QuoteFields q;
    q.TextAt = line.find_first_not_of(' ');
    Mid(line, q.TextAt, SymbolColumn, SymbolWidth, q.Symbol);
    q.Symbol.erase(q.Symbol.find_last_not_of(' ') + 1);
    size_t blank = q.Symbol.find(' ');
    if (blank != std::string::npos) q.Symbol[blank] = '_';
    q.Volume = ToSingle((double)volumeFactor * FieldValue(line, q.TextAt, VolumeColumn, NumberWidth));
    q.Price1 = ToSingle(FieldValue(line, q.TextAt, Price1Column, NumberWidth));
    q.Price2 = ToSingle(FieldValue(line, q.TextAt, Price2Column, NumberWidth));
    q.Price3 = ToSingle(FieldValue(line, q.TextAt, Price3Column, NumberWidth));
    Mid(line, q.TextAt, DateColumn, DateWidth, q.DateColumns);
    return q;
}
