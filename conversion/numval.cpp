#include "conversion/numval.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double NumericValue(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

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
