#include "base/numval.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Passes the leading blanks and an optional sign; true for "-".
bool SkipBlanksAndSign(const char* text, size_t n, size_t& i) {
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
    return false;
}

// Plain decimals, the capture's numbers: at most 19 digits with no exponent
// part. The digits form a whole number M below 2^53 and the value is
// M / 10^k with k at most 22, so that one division, exact in its operands,
// rounds the same as any correct reading. False for anything else.
bool PlainDecimal(const char* text, size_t n, double& value) {
    static constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    bool negative = SkipBlanksAndSign(text, n, i);
    uint64_t m = 0;
    int digits = 0, decimals = 0;
    while (i < n && IsDigit(text[i])) {
        m = m * 10 + (uint64_t)(text[i++] - '0');
        if (++digits > 19) return false;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            m = m * 10 + (uint64_t)(text[i++] - '0');
            ++decimals;
            if (++digits > 19) return false;
        }
    }
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) return false;
    if (m > (uint64_t(1) << 53) || decimals > 22) return false;
    if (m == 0) {
        value = 0;  // no negative zero
        return true;
    }
    value = (double)m / Pow10[decimals];
    if (negative) value = -value;
    return true;
}

}  // namespace

double NumericValue(const std::string& text) { return NumericValue(text.data(), text.size()); }

double NumericValue(const char* text, size_t n) {
    double fast;
    if (PlainDecimal(text, n, fast)) return fast;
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

float ToSingle(double value) {
    // Halfway between FLT_MAX and 2^128 rounds to even, that is to infinity.
    constexpr double Limit = 0x1.ffffffp127;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= Limit) return std::numeric_limits<float>::infinity();
    if (value <= -Limit) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
