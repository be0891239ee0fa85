#include "conversion/recfmt.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "conversion/fastpathseam.h"

namespace {

bool FastPath = true;  // off only in tests (fastpathseam.h)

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

constexpr uint64_t Pow10[] = {1,         10,         100,         1000,         10000,
                              100000,    1000000,    10000000,    100000000,    1000000000};

// 10^k for k from 0 to 19.
uint64_t Pow10Wide(int k) {
    static constexpr uint64_t Table[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};
    return Table[k];
}

// "00", "01" ... "99".
const char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v backwards ending at end, at least
// minDigits of them (leading zeros); returns where they start. None for 0
// with minDigits 0.
char* WriteDigits(char* end, uint64_t v, int minDigits) {
    const char* Pairs = DigitPairs;
    char* at = end;
    while (v >= 100) {
        const char* pair = Pairs + 2 * (v % 100);
        v /= 100;
        *--at = pair[1];
        *--at = pair[0];
    }
    if (v >= 10) {
        *--at = Pairs[2 * v + 1];
        *--at = Pairs[2 * v];
    } else if (v > 0) {
        *--at = (char)('0' + v);
    }
    while (end - at < minDigits) *--at = '0';
    return at;
}

// The decimal digits of v, none for 0.
std::string DigitsOf(unsigned __int128 v) {
    char buf[48];
    int at = sizeof buf;
    if (v <= UINT64_MAX) {
        // 64-bit division is many times faster than 128-bit.
        for (uint64_t small = (uint64_t)v; small > 0; small /= 10) buf[--at] = (char)('0' + (int)(small % 10));
        return std::string(buf + at, sizeof buf - at);
    }
    while (v > 0) {
        buf[--at] = (char)('0' + (int)(v % 10));
        v /= 10;
    }
    return std::string(buf + at, sizeof buf - at);
}

// The magnitude of a finite float rounded to q decimals, half away from
// zero, as a whole number of units of 10^-q. Exact: the float is m * 2^e
// with m below 2^24, so m * 10^q and the remainder of the shift are whole
// numbers. False where the numbers would not fit; the decimal expansion
// then does the work.
bool RoundedUnits(float value, int q, unsigned __int128& units) {
    if (q < 0 || q > 9) return false;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint32_t field = (bits >> 23) & 0xFF;
    uint64_t m = bits & 0x7FFFFF;
    int e2 = -149;  // subnormal
    if (field != 0) {
        m |= 0x800000;
        e2 = (int)field - 150;
    }
    if (m == 0) {
        units = 0;
        return true;
    }
    uint64_t small = m * Pow10[q];  // below 2^54
    if (e2 < 0 && e2 > -64) {
        // Prices and volumes: all in 64 bits.
        int shift = -e2;
        uint64_t below = small & ((uint64_t(1) << shift) - 1);
        units = (small >> shift) + (below >= (uint64_t(1) << (shift - 1)) ? 1 : 0);
        return true;
    }
    unsigned __int128 n = small;
    if (e2 >= 0) {
        if (e2 > 60) return false;
        units = n << e2;
        return true;
    }
    int shift = -e2;
    if (shift >= 120) {
        units = 0;  // below half a unit
        return true;
    }
    unsigned __int128 one = 1;
    units = n >> shift;
    if ((n & ((one << shift) - 1)) >= (one << (shift - 1))) ++units;
    return true;
}

// The field of FormatNumber by RoundedUnits, appended to out; false, with
// out unchanged, where RoundedUnits cannot tell.
bool AppendNumberFast(std::string& out, float value, int p, int q, bool hasPoint) {
    unsigned __int128 units = 0;
    if (!RoundedUnits(value, q, units)) return false;
    bool negative = value < 0 && units != 0;
    unsigned __int128 whole;
    uint64_t fraction;
    if (units <= UINT64_MAX) {
        // 64-bit division is many times faster than 128-bit.
        whole = (uint64_t)units / Pow10[q];
        fraction = (uint64_t)units % Pow10[q];
    } else {
        whole = units / Pow10[q];
        fraction = (uint64_t)(units % Pow10[q]);
    }

    // Written from the end: the decimals, the point, the whole part.
    char buf[96];
    char* end = buf + sizeof buf;
    char* at = end;
    if (hasPoint) {
        at = WriteDigits(at, fraction, q);
        *--at = '.';
    }
    char* wholeEnd = at;
    if (whole <= UINT64_MAX) {
        at = WriteDigits(at, (uint64_t)whole, 0);
    } else {
        for (; whole > 0; whole /= 10) *--at = (char)('0' + (int)(whole % 10));
    }
    int signWidth = negative ? 1 : 0;
    // A zero whole part shows as "0" when the field has room for it.
    if (at == wholeEnd && (!hasPoint || signWidth + 1 <= p)) *--at = '0';
    int used = signWidth + (int)(wholeEnd - at);
    if (negative) *--at = '-';
    if (used <= p) {
        out.append((size_t)(p - used), ' ');
    } else {
        out += '%';
    }
    out.append(at, (size_t)(end - at));
    return true;
}

// One numeric field of p digit positions and q decimals (hasPoint: the
// mark has a point, even with no decimals after it), appended to out.
void AppendNumber(std::string& out, float value, int p, int q, bool hasPoint) {
    if (!std::isfinite(value)) {
        out.append("%").append(NonFiniteText(value));
        return;
    }
    if (FastPath && AppendNumberFast(out, value, p, q, hasPoint)) return;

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

// The number of decimal digits of w, 1 for 0.
int DigitCount(uint64_t w) {
    int d = 1;
    while (d < 20 && w >= Pow10Wide(d)) ++d;
    return d;
}

// The number of characters of NumberText(x): a whole number of up to seven
// digits is its own text after the sign place.
size_t NumberTextSize(float x) {
    float magnitude = std::fabs(x);
    if (FastPath && magnitude < 1e7f) {
        uint32_t whole = (uint32_t)magnitude;
        if ((float)whole == magnitude) return 1 + (size_t)DigitCount(whole);
    }
    return NumberText(x).size();
}

// NumberTextSize of the whole part of x, taken toward zero.
size_t WholeTextSize(float x) {
    float magnitude = std::fabs(x);
    if (FastPath && magnitude < 1e7f) return 1 + (size_t)DigitCount((uint32_t)magnitude);
    return NumberText(std::trunc(x)).size();
}

}  // namespace

void SetRecfmtFastPathForTests(bool on) { FastPath = on; }

std::string NumberText(float x) {
    if (!std::isfinite(x)) return std::string(x < 0 ? "" : " ").append(NonFiniteText(x));

    std::string text = x < 0 ? "-" : " ";
    // A whole number of up to seven digits is its own text.
    if (FastPath && std::fabs(x) < 1e7f && x == std::trunc(x)) {
        if (x == 0) return " 0";
        return text.append(DigitsOf((unsigned __int128)std::fabs(x)));
    }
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

namespace {

// The template for price fields of n positions and a volume field of m.
void BuildTemplate(size_t n, size_t m, std::string& t) {
    t.assign("\"\\        \\\",");
    for (int i = 0; i < 3; ++i) t.append(n, '#').append(".###,");
    t.append(m, '#');
}

// The templates of the usual widths, each built once: RECFMT hands out a
// copy, and FormatRecord tells one by comparing with it instead of taking
// it apart.
constexpr size_t CommonWidths = 16;
std::string CommonTemplates[CommonWidths][CommonWidths];

const std::string& CommonTemplate(size_t n, size_t m) {
    std::string& t = CommonTemplates[n][m];
    if (t.empty()) BuildTemplate(n, m, t);
    return t;
}

// The widths of a template RECFMT makes with both below CommonWidths;
// false for any other text.
bool CommonWidthsOf(const std::string& t, size_t& n, size_t& m) {
    constexpr size_t Head = 13;  // the quote, the date mark, the quote and ","
    n = 0;
    while (Head + n < t.size() && t[Head + n] == '#') ++n;
    size_t fixed = Head + 3 * (n + 5);
    if (n == 0 || n >= CommonWidths || t.size() <= fixed || t.size() - fixed >= CommonWidths) return false;
    m = t.size() - fixed;
    return t == CommonTemplate(n, m);
}

// The magnitude of value rounded to units of 1/scale (scale 1 or 1000),
// half away from zero, as AppendNumber rounds. Below 2^40 the float is
// m * 2^-shift with m * scale under 2^34, so the shift is all it takes and
// the result fits 64 bits. False for larger values, infinities and NaN.
bool SmallUnits(float value, uint64_t scale, uint64_t& units) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint32_t field = (bits >> 23) & 0xFF;
    if (field >= 127 + 40) return false;
    uint64_t m = bits & 0x7FFFFF;
    int shift = 149;  // subnormal
    if (field != 0) {
        m |= 0x800000;
        shift = 150 - (int)field;
    }
    uint64_t scaled = m * scale;
    if (shift <= 0) {
        units = scaled << -shift;  // at most 16 places: below 2^50
    } else if (shift < 64) {
        units = ((scaled >> (shift - 1)) + 1) >> 1;  // the half bit rounds up
    } else {
        units = 0;
    }
    return true;
}

// The eight decimal digits of v (below 10^8), in text order from the low
// byte, as the values 0 to 9: the four-digit halves, then pairs, then
// digits split in all lanes at once by multiplications that are exact in
// these ranges.
uint64_t EightDigits(uint32_t v) {
    constexpr uint64_t Lanes32 = 0x0000007F0000007F, Lanes16 = 0x000F000F000F000F;
    uint64_t x = v / 10000 | (uint64_t)(v % 10000) << 32;
    uint64_t hundreds = ((x * 5243) >> 19) & Lanes32;
    x = hundreds | (x - hundreds * 100) << 16;
    uint64_t tens = ((x * 103) >> 10) & Lanes16;
    return tens | (x - tens * 10) << 8;
}

// A price field (three decimals) or the volume field (none) of p positions
// (below CommonWidths) for units from SmallUnits, written at at as
// AppendNumber writes it; returns its end. Blanks and digits go in blocks of
// 16, so up to 16 characters past the end may be overwritten.
char* PutNumber(char* at, float value, uint64_t units, int p, bool price) {
    static const char Blanks[] = "                ";
    char digits[40];  // at most 13 digits below 2^40, and room to copy 16
    char decimals[4];
    const char* first = digits;
    int count = 0;  // digits of the whole part, none for 0
    if (std::endian::native == std::endian::little && units < 100000000) {
        // All eight digits at once; a price's last three are its decimals.
        uint64_t eight = EightDigits((uint32_t)units);
        int wholeDigits = price ? 5 : 8;
        int zeros = eight == 0 ? 8 : __builtin_ctzll(eight) / 8;
        if (zeros > wholeDigits) zeros = wholeDigits;
        count = wholeDigits - zeros;
        eight |= 0x3030303030303030;
        std::memcpy(digits, &eight, 8);
        first = digits + zeros;
        std::memcpy(decimals, digits + 5, 3);
    } else {
        char* digitsEnd = digits + 20;
        first = WriteDigits(digitsEnd, price ? units / 1000 : units, 0);
        count = (int)(digitsEnd - first);
        if (price) WriteDigits(decimals + 3, units % 1000, 3);
    }
    int sign = value < 0 && units != 0 ? 1 : 0;
    // A zero whole part shows as "0" when the field has room for it.
    int zero = count == 0 && (!price || sign + 1 <= p) ? 1 : 0;
    int used = sign + zero + count;
    if (used <= p) {
        std::memcpy(at, Blanks, 16);
        at += p - used;
    } else {
        *at++ = '%';
    }
    *at = '-';
    at += sign;
    *at = '0';
    at += zero;
    std::memcpy(at, first, 16);
    at += count;
    if (price) {
        at[0] = '.';
        std::memcpy(at + 1, decimals, 3);
        at += 4;
    }
    return at;
}

// The record of the template RECFMT makes for widths n and m, written into
// buf (RecordMaxLength characters); its length, or 0 when a value lies
// beyond SmallUnits.
size_t PutRecord(char* buf, int n, int m, const std::string& QuoteDate, const float (&v)[4]) {
    uint64_t units[4];
    for (int i = 0; i < 3; ++i)
        if (!SmallUnits(v[i], 1000, units[i])) return 0;
    if (!SmallUnits(v[3], 1, units[3])) return 0;
    char* at = buf;
    *at++ = '"';
    if (QuoteDate.size() >= 10) {
        std::memcpy(at, QuoteDate.data(), 10);
    } else {
        std::memcpy(at, QuoteDate.data(), QuoteDate.size());
        std::memset(at + QuoteDate.size(), ' ', 10 - QuoteDate.size());
    }
    at += 10;
    *at++ = '"';
    for (int i = 0; i < 3; ++i) {
        *at++ = ',';
        at = PutNumber(at, v[i], units[i], n, true);
    }
    *at++ = ',';
    at = PutNumber(at, v[3], units[3], m, false);
    return (size_t)(at - buf);
}

}  // namespace

void RECFMT(const float& Price1, const float& Volume, std::string& RecordTemplate) {
    // The whole part of a negative price is taken toward zero.
    size_t n = WholeTextSize(Price1) - 1;
    size_t m = NumberTextSize(Volume) - 1;
    if (n < CommonWidths && m < CommonWidths) {
        RecordTemplate.assign(CommonTemplate(n, m));
    } else {
        BuildTemplate(n, m, RecordTemplate);
    }
}

namespace {

// A template taken apart once: literal runs, the date mark and the number
// marks, in order. A "," right after a price's decimals is a literal; marks
// beyond the date and four numbers end the record.
struct TemplatePart {
    char Kind;  // 'L' literal, 'D' date, 'N' number
    size_t Start = 0, Len = 0;  // literal: where in the template
    int P = 0, Q = 0;
    bool HasPoint = false;
};

struct ParsedTemplate {
    std::string Text;
    std::vector<TemplatePart> Parts;
};

void ParseTemplate(const std::string& t, std::vector<TemplatePart>& parts) {
    parts.clear();
    int numbers = 0;
    bool dateUsed = false;
    size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '\\') {
            size_t j = i + 1;
            while (j < t.size() && t[j] == ' ') ++j;
            if (j < t.size() && t[j] == '\\') {
                if (dateUsed) break;
                dateUsed = true;
                parts.push_back(TemplatePart{'D', 0, j - i + 1});
                i = j + 1;
                continue;
            }
        } else if (c == '#' || (c == '.' && i + 1 < t.size() && t[i + 1] == '#')) {
            TemplatePart part{'N'};
            while (i < t.size() && t[i] == '#') {
                ++part.P;
                ++i;
            }
            if (i < t.size() && t[i] == '.') {
                part.HasPoint = true;
                ++i;
                while (i < t.size() && t[i] == '#') {
                    ++part.Q;
                    ++i;
                }
            }
            if (numbers >= 4) break;
            ++numbers;
            parts.push_back(part);
            continue;
        }
        size_t j = i + 1;
        while (j < t.size() && t[j] != '\\' && t[j] != '#' && t[j] != '.') ++j;
        parts.push_back(TemplatePart{'L', i, j - i});
        i = j;
    }
}

// The last few templates seen: a conversion run uses a handful over and
// over (one for each width of price and volume).
constexpr int CachedTemplates = 8;
constexpr size_t CachedTemplateMax = 256;
ParsedTemplate Cache[CachedTemplates];
int CacheNext = 0;

const std::vector<TemplatePart>& PartsOf(const std::string& t) {
    for (const ParsedTemplate& c : Cache)
        if (c.Text == t && !c.Parts.empty()) return c.Parts;
    static std::vector<TemplatePart> uncached;
    if (t.size() > CachedTemplateMax) {
        ParseTemplate(t, uncached);
        return uncached;
    }
    ParsedTemplate& slot = Cache[CacheNext];
    CacheNext = (CacheNext + 1) % CachedTemplates;
    slot.Text = t;
    ParseTemplate(t, slot.Parts);
    if (slot.Parts.empty()) slot.Text.clear();  // the empty template: nothing to keep
    return slot.Parts;
}

}  // namespace

void FormatRecordInto(std::string& Record, const std::string& RecordTemplate, const std::string& QuoteDate,
                      const float& Price1, const float& Price2, const float& Price3, const float& Volume) {
    const float numbers[] = {Price1, Price2, Price3, Volume};
    size_t n = 0, m = 0;
    if (FastPath && CommonWidthsOf(RecordTemplate, n, m)) {
        char buf[RecordMaxLength];  // the fields need at most 90 and 16 to spare
        size_t length = PutRecord(buf, (int)n, (int)m, QuoteDate, numbers);
        if (length > 0) {
            Record.assign(buf, length);
            return;
        }
    }
    size_t nextNumber = 0;
    std::string out;
    out.reserve(RecordTemplate.size() + 8);
    for (const TemplatePart& part : PartsOf(RecordTemplate)) {
        if (part.Kind == 'L') {
            out.append(RecordTemplate, part.Start, part.Len);
        } else if (part.Kind == 'D') {
            size_t taken = std::min(part.Len, QuoteDate.size());
            out.append(QuoteDate, 0, taken).append(part.Len - taken, ' ');
        } else {
            AppendNumber(out, numbers[nextNumber++], part.P, part.Q, part.HasPoint);
        }
    }
    Record = std::move(out);
}

std::string FormatRecord(const std::string& RecordTemplate, const std::string& QuoteDate,
                         const float& Price1, const float& Price2, const float& Price3,
                         const float& Volume) {
    std::string record;
    record.reserve(RecordTemplate.size() + 8);  // room for the line end the caller adds
    FormatRecordInto(record, RecordTemplate, QuoteDate, Price1, Price2, Price3, Volume);
    return record;
}

void QuoteRecordLineInto(std::string& Record, const std::string& QuoteDate, const float& Price1,
                         const float& Price2, const float& Price3, const float& Volume) {
    // The widths RECFMT takes; with both below CommonWidths its template is
    // CommonTemplate(n, m), which FormatRecordInto writes by PutRecord.
    size_t n = WholeTextSize(Price1) - 1;
    size_t m = NumberTextSize(Volume) - 1;
    if (FastPath && n < CommonWidths && m < CommonWidths) {
        const float numbers[] = {Price1, Price2, Price3, Volume};
        char buf[RecordMaxLength + 2];
        size_t length = PutRecord(buf, (int)n, (int)m, QuoteDate, numbers);
        if (length > 0) {
            buf[length] = '\r';
            buf[length + 1] = '\n';
            Record.assign(buf, length + 2);
            return;
        }
    }
    static std::string recordTemplate;  // its room used again
    RECFMT(Price1, Volume, recordTemplate);
    FormatRecordInto(Record, recordTemplate, QuoteDate, Price1, Price2, Price3, Volume);
    Record.append("\r\n");
}
