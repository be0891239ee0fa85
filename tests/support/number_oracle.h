// The number reading and record formatting as they were before the
// whole-number shortcuts: every value through the general routines only
// (from_chars for the reading, the full decimal expansion for the texts).
// Kept here as the reference that the program's own routines are held to,
// in the tests and the fuzz harnesses; the program never uses it.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace oracle {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Passes the leading blanks and an optional sign; true for "-".
inline bool SkipBlanksAndSign(const char* text, size_t n, size_t& i) {
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
    return false;
}

// The numeric value of the n characters at text, read in double precision.
inline double NumericValue(const char* text, size_t n) {
    size_t i = 0;
    bool negative = SkipBlanksAndSign(text, n, i);

    // The mantissa goes into a plain digits-and-point text for from_chars,
    // which reads it the same way whatever the locale.
    std::string number;
    int mantissaDigits = 0;
    int firstNonZero = -1;   // position of the first non-zero digit among the digits
    while (i < n && IsDigit(text[i])) {
        if (firstNonZero < 0 && text[i] != '0') firstNonZero = mantissaDigits;
        number += text[i++];
        ++mantissaDigits;
    }
    int pointAfter = mantissaDigits;  // digits before the point
    if (i < n && text[i] == '.') {
        number += '.';
        ++i;
        while (i < n && IsDigit(text[i])) {
            if (firstNonZero < 0 && text[i] != '0') firstNonZero = mantissaDigits;
            number += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return 0;
    if (firstNonZero < 0) return 0;  // no negative zero: "-0" is plain 0

    // Exponent: a letter with no digits after it ends the number before it.
    long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j])) {
                // Saturates far beyond any double; the sum below cannot overflow.
                if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
        }
    }

    // Decimal position of the leading digit decides overflow or underflow
    // before from_chars is asked (it leaves its result untouched then).
    long leading = (long)pointAfter - firstNonZero - 1 + exponent;
    if (leading > 400) return negative ? -std::numeric_limits<double>::infinity()
                                       : std::numeric_limits<double>::infinity();
    if (leading < -400) return 0;

    number += 'e';
    number += std::to_string(exponent);
    double value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value,
                               std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        value = leading > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc()) {
        value = 0;
    }
    if (value == 0) return 0;
    return negative ? -value : value;
}

inline double NumericValue(const std::string& text) { return NumericValue(text.data(), text.size()); }

inline float ToSingle(double value) {
    // Halfway between FLT_MAX and 2^128 rounds to even, that is to infinity.
    constexpr double Limit = 0x1.ffffffp127;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= Limit) return std::numeric_limits<float>::infinity();
    if (value <= -Limit) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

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
inline Decimal ExactDecimal(float x) {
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
inline void KeepDigits(Decimal& d, int keep) {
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
inline void RoundDecimals(Decimal& d, int q) {
    KeepDigits(d, d.Exp + 1 + q);
}

// The digit of d at 10^pos.
inline char DigitAt(const Decimal& d, int pos) {
    int i = d.Exp - pos;
    if (d.IsZero() || i < 0 || i >= (int)d.Digits.size()) return '0';
    return d.Digits[i];
}

// Text of a value that is not a number at all; it never fits a field.
inline std::string NonFiniteText(float x) {
    if (std::isnan(x)) return "NAN";
    return x < 0 ? "-INF" : "INF";
}

// One numeric field of p digit positions and q decimals (hasPoint: the
// mark has a point, even with no decimals after it), appended to out.
inline void AppendNumber(std::string& out, float value, int p, int q, bool hasPoint) {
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

// The text of a 32-bit float: a blank or "-", then 7 significant digits.
inline std::string NumberText(float x) {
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

// The record template for these two values.
inline void RECFMT(const float& Price1, const float& Volume, std::string& RecordTemplate) {
    // The whole part of a negative price is taken toward zero.
    size_t n = NumberText(std::trunc(Price1)).size() - 1;
    size_t m = NumberText(Volume).size() - 1;
    RecordTemplate.assign("\"\\        \\\",");
    for (int i = 0; i < 3; ++i) RecordTemplate.append(n, '#').append(".###,");
    RecordTemplate.append(m, '#');
}

// A template taken apart once: literal runs, the date mark and the number
// marks, in order. A "," right after a price's decimals is a literal; marks
// beyond the date and four numbers end the record.
struct TemplatePart {
    char Kind;  // 'L' literal, 'D' date, 'N' number
    size_t Start = 0, Len = 0;  // literal: where in the template
    int P = 0, Q = 0;
    bool HasPoint = false;
};

inline void ParseTemplate(const std::string& t, std::vector<TemplatePart>& parts) {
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

// The record text: the template with its marks replaced by the values.
inline std::string FormatRecord(const std::string& RecordTemplate, const std::string& QuoteDate,
                                const float& Price1, const float& Price2, const float& Price3,
                                const float& Volume) {
    const float numbers[] = {Price1, Price2, Price3, Volume};
    size_t nextNumber = 0;
    std::string out;
    out.reserve(RecordTemplate.size() + 8);
    std::vector<TemplatePart> parts;
    ParseTemplate(RecordTemplate, parts);
    for (const TemplatePart& part : parts) {
        if (part.Kind == 'L') {
            out.append(RecordTemplate, part.Start, part.Len);
        } else if (part.Kind == 'D') {
            size_t taken = std::min(part.Len, QuoteDate.size());
            out.append(QuoteDate, 0, taken).append(part.Len - taken, ' ');
        } else {
            AppendNumber(out, numbers[nextNumber++], part.P, part.Q, part.HasPoint);
        }
    }
    return out;
}

}  // namespace oracle
