#include "conversion/recfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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
// mark has a point, even with no decimals after it).
std::string FormatNumber(float value, int p, int q, bool hasPoint) {
    if (!std::isfinite(value)) return std::string("%").append(NonFiniteText(value));

    Decimal d = ExactDecimal(value);
    RoundDecimals(d, q);
    bool negative = value < 0 && !d.IsZero();

    std::string whole;
    for (int pos = d.Exp; pos >= 0 && !d.IsZero(); --pos) whole += DigitAt(d, pos);
    std::string fraction;
    if (hasPoint) {
        fraction = ".";
        for (int pos = -1; pos >= -q; --pos) fraction += DigitAt(d, pos);
    }

    int signWidth = negative ? 1 : 0;
    if (whole.empty()) {
        // A zero whole part shows as "0" when the field has room for it.
        if (!hasPoint || signWidth + 1 <= p) whole.push_back('0');
    }
    std::string text = negative ? "-" : "";
    text.append(whole).append(fraction);
    int used = signWidth + (int)whole.size();
    if (used <= p) return std::string(p - used, ' ').append(text);
    return std::string("%").append(text);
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
    int n = (int)NumberText(std::trunc(Price1)).size() - 1;
    int m = (int)NumberText(Volume).size() - 1;
    std::string price = std::string(n, '#') + ".###";
    RecordTemplate = "\"\\        \\\",";
    RecordTemplate += price + "," + price + "," + price + ",";
    RecordTemplate += std::string(m, '#');
}

std::string FormatRecord(const std::string& RecordTemplate, const std::string& QuoteDate,
                         const float& Price1, const float& Price2, const float& Price3,
                         const float& Volume) {
    // The marks take the values in this order; a template with more marks
    // than values ends at the first mark left without one.
    const float numbers[] = {Price1, Price2, Price3, Volume};
    size_t nextNumber = 0;
    bool dateUsed = false;

    const std::string& t = RecordTemplate;
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '\\') {
            size_t j = i + 1;
            while (j < t.size() && t[j] == ' ') ++j;
            if (j < t.size() && t[j] == '\\') {
                if (dateUsed) break;
                dateUsed = true;
                size_t width = j - i + 1;
                std::string field = QuoteDate.substr(0, width);
                field.resize(width, ' ');
                out += field;
                i = j + 1;
                continue;
            }
        } else if (c == '#' || (c == '.' && i + 1 < t.size() && t[i + 1] == '#')) {
            int p = 0, q = 0;
            bool hasPoint = false;
            while (i < t.size() && t[i] == '#') {
                ++p;
                ++i;
            }
            if (i < t.size() && t[i] == '.') {
                hasPoint = true;
                ++i;
                while (i < t.size() && t[i] == '#') {
                    ++q;
                    ++i;
                }
            }
            if (nextNumber >= 4) break;
            out += FormatNumber(numbers[nextNumber++], p, q, hasPoint);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}
