#include "conversion/recfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The exact decimal value of a float's magnitude: Digits[0] stands at
// 10^Exp, no trailing zeros; no digits at all is zero. Rounding works on
// these digits, so it never suffers from a second binary rounding and the
// digits past the seventh are the value's own.
struct Decimal {
    std::string Digits;
    int Exp = 0;
    bool IsZero() const { return Digits.empty(); }
};

// x must be finite.
Decimal ExactDecimal(float x) {
    Decimal d;
    double v = std::fabs((double)x);
    if (v == 0) return d;

    // A float is M * 2^E with M odd: for E < 0 its expansion has exactly -E
    // decimals, so that many digits (plus those before the point) are all it
    // takes; asking for two more than that costs only zeros.
    int k = 0;
    double f = std::frexp(v, &k);                 // v = f * 2^k, f in [0.5, 1)
    long long m = (long long)std::ldexp(f, 24);   // exact: a float has 24 bits
    int e2 = k - 24;
    while ((m & 1) == 0) {
        m >>= 1;
        ++e2;
    }
    int e10 = (int)std::floor(std::log10(v));
    int precision = e2 < 0 ? -e2 + e10 + 2 : e10 + 2;
    if (precision < 1) precision = 1;
    if (precision > 120) precision = 120;         // no float needs more than 112

    char buf[160];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
    std::string text(buf, res.ptr);
    size_t ePos = text.find('e');
    for (size_t i = 0; i < ePos; ++i)
        if (text[i] != '.') d.Digits += text[i];
    d.Exp = std::stoi(text.substr(ePos + 1));
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    return d;
}

// Keeps the first keep digits, rounding half away from zero. With keep 0
// the value is below the last kept place: it becomes one unit of that place
// when it is at least half of it, else zero.
void KeepDigits(Decimal& d, int keep) {
    if ((int)d.Digits.size() <= keep) return;
    if (keep < 0) {
        d.Digits.clear();
        return;
    }
    bool up = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
        if (i >= 0) {
            ++d.Digits[i];
        } else {
            d.Digits.insert(d.Digits.begin(), '1');  // 999 becomes 1000
            ++d.Exp;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
}

// Rounds to q decimals, half away from zero.
void RoundDecimals(Decimal& d, int q) {
    KeepDigits(d, d.Exp + 1 + q);
}

// The digit of d at 10^pos.
char DigitAt(const Decimal& d, int pos) {
    int i = d.Exp - pos;
    if (d.IsZero() || i < 0 || i >= (int)d.Digits.size()) return '0';
    return d.Digits[i];
}

// Text of a value that is not a number at all; it never fits a field.
std::string NonFiniteText(float x) {
    if (std::isnan(x)) return "NAN";
    return x < 0 ? "-INF" : "INF";
}

// One numeric field of p digit positions and q decimals (hasPoint: the
// mark has a point, even with no decimals after it), appended to out.
void AppendNumber(std::string& out, float value, int p, int q, bool hasPoint) {
    if (!std::isfinite(value)) {
        out.append("%").append(NonFiniteText(value));
        return;
    }
    Decimal d = ExactDecimal(value);
    RoundDecimals(d, q);
    bool negative = value < 0 && !d.IsZero();

    std::string whole;
    for (int pos = d.Exp; pos >= 0 && !d.IsZero(); --pos) whole += DigitAt(d, pos);
    std::string fraction;
    if (hasPoint) {
        fraction.assign(1, '.');
        for (int pos = -1; pos >= -q; --pos) fraction += DigitAt(d, pos);
    }

    int signWidth = negative ? 1 : 0;
    if (whole.empty()) {
        // A zero whole part shows as "0" when the field has room for it.
        if (!hasPoint || signWidth + 1 <= p) whole.push_back('0');
    }
    int used = signWidth + (int)whole.size();
    if (used <= p) {
        out.append((size_t)(p - used), ' ');
    } else {
        out += '%';
    }
    if (negative) out += '-';
    out.append(whole).append(fraction);
}

// The template for price fields of n positions and a volume field of m.
void BuildTemplate(size_t n, size_t m, std::string& t) {
    t.assign("\"\\        \\\",");
    for (int i = 0; i < 3; ++i) t.append(n, '#').append(".###,");
    t.append(m, '#');
}

}  // namespace

std::string NumberText(float x) {
    if (!std::isfinite(x)) return std::string(x < 0 ? "" : " ").append(NonFiniteText(x));

    std::string text = x < 0 ? "-" : " ";
    Decimal d = ExactDecimal(x);
    KeepDigits(d, 7);
    if (d.IsZero()) return text + "0";

    int digits = (int)d.Digits.size();
    // Digits the fixed form needs: those before the point, or the zeros
    // after the point and then the significant ones.
    int fixedDigits = d.Exp >= 0 ? std::max(d.Exp + 1, digits) : -d.Exp - 1 + digits;
    if (fixedDigits <= 7) {
        for (int pos = d.Exp; pos >= 0; --pos) text += DigitAt(d, pos);
        int lowest = d.Exp - digits + 1;  // position of the last significant digit
        if (lowest < 0) {
            text += '.';
            for (int pos = -1; pos >= lowest; --pos) text += DigitAt(d, pos);
        }
        return text;
    }

    text += d.Digits[0];
    if (digits > 1) text.append(".").append(d.Digits, 1);
    int e = d.Exp < 0 ? -d.Exp : d.Exp;
    text += d.Exp < 0 ? "E-" : "E+";
    if (e < 10) text += '0';
    text += std::to_string(e);
    return text;
}

void RECFMT(const float& Price1, const float& Volume, std::string& RecordTemplate) {
    // The whole part of a negative price is taken toward zero.
    size_t n = NumberText(std::trunc(Price1)).size() - 1;
    size_t m = NumberText(Volume).size() - 1;
    BuildTemplate(n, m, RecordTemplate);
}

std::string FormatRecord(const std::string& RecordTemplate, const std::string& QuoteDate,
                         const float& Price1, const float& Price2, const float& Price3,
                         const float& Volume) {
    // Left to right: the date mark (a backslash, blanks, a backslash), then
    // number marks ("#"s, a point and "#"s), the rest copied. A "," right
    // after a price's decimals is a literal; a mark beyond the date and the
    // four numbers ends the record.
    const std::string& t = RecordTemplate;
    const float numbers[] = {Price1, Price2, Price3, Volume};
    int nextNumber = 0;
    bool dateUsed = false;
    std::string out;
    out.reserve(t.size() + 8);  // room for the line end a caller adds
    size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '\\') {
            size_t j = i + 1;
            while (j < t.size() && t[j] == ' ') ++j;
            if (j < t.size() && t[j] == '\\') {
                if (dateUsed) break;
                dateUsed = true;
                size_t width = j - i + 1, taken = std::min(width, QuoteDate.size());
                out.append(QuoteDate, 0, taken).append(width - taken, ' ');
                i = j + 1;
                continue;
            }
        } else if (c == '#' || (c == '.' && i + 1 < t.size() && t[i + 1] == '#')) {
            int p = 0, q = 0;
            bool hasPoint = false;
            for (; i < t.size() && t[i] == '#'; ++i) ++p;
            if (i < t.size() && t[i] == '.') {
                hasPoint = true;
                for (++i; i < t.size() && t[i] == '#'; ++i) ++q;
            }
            if (nextNumber >= 4) break;
            AppendNumber(out, numbers[nextNumber++], p, q, hasPoint);
            continue;
        }
        size_t j = i + 1;
        while (j < t.size() && t[j] != '\\' && t[j] != '#' && t[j] != '.') ++j;
        out.append(t, i, j - i);
        i = j;
    }
    return out;
}

namespace {

// A capture's values, the common case, as whole-number arithmetic writes
// them: a float below 2^40 is m * 2^-shift with m below 2^24, so its
// magnitude in units of 1/scale (1 or 1000), rounded half away from zero
// as AppendNumber rounds, is one shift of m * scale and fits 64 bits.
struct Small {
    uint64_t Units = 0;
    uint64_t WholePart = 0;  // the magnitude's whole part, its fraction dropped
    bool Negative = false;   // below zero and not rounded to zero
    bool Whole = true;       // the value has no fraction
};

[[gnu::always_inline]] inline bool SmallValue(float value, uint64_t scale, Small& s) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint32_t field = (bits >> 23) & 0xFF;
    if (field >= 127 + 40) return false;  // also the infinities and NaN
    uint64_t m = bits & 0x7FFFFF;
    int shift = 149;  // subnormal
    if (field != 0) {
        m |= 0x800000;
        shift = 150 - (int)field;
    }
    uint64_t scaled = m * scale;
    if (shift <= 0) {
        s.Units = scaled << -shift;
        s.WholePart = m << -shift;
        s.Whole = true;
    } else if (shift < 64) {
        s.Units = ((scaled >> (shift - 1)) + 1) >> 1;  // the half bit rounds up
        s.WholePart = m >> shift;
        s.Whole = (m & ((uint64_t(1) << std::min(shift, 63)) - 1)) == 0;
    } else {
        s.Units = 0;
        s.WholePart = 0;
        s.Whole = m == 0;
    }
    s.Negative = (bits >> 31) != 0 && s.Units != 0;
    return true;
}

// "00", "01" ... "99": two digits for a division.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of v, none for 0, written backwards to end at end; their start.
char* PutDigits(char* end, uint64_t v) {
    for (; v >= 100; v /= 100) {
        const char* pair = DigitPairs + 2 * (v % 100);
        *--end = pair[1];
        *--end = pair[0];
    }
    if (v >= 10) {
        *--end = DigitPairs[2 * v + 1];
        *--end = DigitPairs[2 * v];
    } else if (v > 0) {
        *--end = (char)('0' + v);
    }
    return end;
}

// The number of digits of w, 1 for 0.
int DigitCount(uint64_t w) {
    int digits = 1;
    for (uint64_t limit = 10; digits < 19 && w >= limit; limit *= 10) ++digits;
    return digits;
}

// NumberText(w).size() for a whole magnitude w below 2^40, without the
// text: the sign's place, then the digits while there are at most seven;
// beyond, the seven significant digits rounded, their trailing zeros gone,
// the point after the first, and "E+dd".
size_t WholeTextSize(uint64_t w) {
    int digits = DigitCount(w);
    if (digits <= 7) return 1 + (size_t)digits;
    uint64_t unit = 1;
    for (int k = 7; k < digits; ++k) unit *= 10;
    uint64_t kept = (w + unit / 2) / unit;  // 10^7 when all seven round up: one digit
    while (kept % 10 == 0) kept /= 10;
    int significant = DigitCount(kept);
    return 1 + 1 + (size_t)(significant > 1 ? significant : 0) + 4;
}

// One field as AppendNumber writes it, p positions, three decimals for a
// price and none for the volume, written backwards to end at end; its
// start.
char* PutFieldBefore(char* end, const Small& s, int p, bool price) {
    char* at = end;
    uint64_t whole = s.Units;
    if (price) {
        uint64_t decimals = whole % 1000;
        whole /= 1000;
        *--at = (char)('0' + decimals % 10);
        *--at = DigitPairs[2 * (decimals / 10) + 1];
        *--at = DigitPairs[2 * (decimals / 10)];
        *--at = '.';
    }
    char* digitsEnd = at;
    at = PutDigits(at, whole);
    int sign = s.Negative ? 1 : 0;
    // A zero whole part shows as "0" when the field has room for it.
    if (at == digitsEnd && (!price || sign + 1 <= p)) *--at = '0';
    int used = sign + (int)(digitsEnd - at);
    if (sign) *--at = '-';
    if (used > p) {
        *--at = '%';
    } else {
        for (int k = used; k < p; ++k) *--at = ' ';
    }
    return at;
}

}  // namespace

void QuoteRecordLineInto(std::string& Record, const std::string& QuoteDate, const float& Price1,
                         const float& Price2, const float& Price3, const float& Volume) {
    const float prices[] = {Price1, Price2, Price3};
    Small units[3], volume;
    bool small = SmallValue(Volume, 1, volume);
    for (int i = 0; small && i < 3; ++i) small = SmallValue(prices[i], 1000, units[i]);
    if (!small) {
        std::string recordTemplate;
        RECFMT(Price1, Volume, recordTemplate);
        Record = FormatRecord(recordTemplate, QuoteDate, Price1, Price2, Price3, Volume);
        Record.append("\r\n");
        return;
    }
    // RECFMT's widths; a volume with a fraction (a fractional /X) takes its
    // width from its text.
    // The whole part of a negative price is taken toward zero.
    int n = (int)WholeTextSize(units[0].WholePart) - 1;
    int m = (int)(volume.Whole ? WholeTextSize(volume.Units) : NumberText(Volume).size()) - 1;
    // Written from the end: the line end, the volume, the prices, the date.
    char buf[RecordMaxLength + 2];
    char* end = buf + sizeof buf;
    char* at = end;
    *--at = '\n';
    *--at = '\r';
    at = PutFieldBefore(at, volume, m, false);
    for (int i = 2; i >= 0; --i) {
        *--at = ',';
        at = PutFieldBefore(at, units[i], n, true);
    }
    *--at = ',';
    *--at = '"';
    at -= 10;
    if (QuoteDate.size() >= 10) {
        std::memcpy(at, QuoteDate.data(), 10);
    } else {
        std::memcpy(at, QuoteDate.data(), QuoteDate.size());
        std::memset(at + QuoteDate.size(), ' ', 10 - QuoteDate.size());
    }
    *--at = '"';
    Record.assign(at, (size_t)(end - at));
}
