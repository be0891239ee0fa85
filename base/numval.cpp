#include "base/numval.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/errtrap.h"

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
// M / 10^k with k at most 19, so that one division, exact in its operands,
// rounds the same as any correct reading. False for anything else.
bool PlainDecimal(const char* text, size_t n, double& value) {
    static constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    const char* at = text;
    const char* end = text + n;
    while (at < end && *at == ' ') ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    // Past 19 digits m may wrap; the count below turns such a text away.
    uint64_t m = 0;
    const char* digits = at;
    unsigned d;
    while (at < end && (d = (unsigned)(*at - '0')) < 10) {
        m = m * 10 + d;
        ++at;
    }
    size_t count = (size_t)(at - digits), decimals = 0;
    if (at < end && *at == '.') {
        const char* fraction = ++at;
        while (at < end && (d = (unsigned)(*at - '0')) < 10) {
            m = m * 10 + d;
            ++at;
        }
        decimals = (size_t)(at - fraction);
        count += decimals;
    }
    if (count > 19 || m > (uint64_t(1) << 53)) return false;
    if (at < end && ((*at | 0x20) == 'e' || (*at | 0x20) == 'd')) return false;
    if (m == 0) {
        value = 0;  // no negative zero
        return true;
    }
    value = (double)m / Pow10[decimals];
    if (negative) value = -value;
    return true;
}

// Eight characters at once, the width of the capture's fields: blanks,
// then digits with at most one point among them, up to the eighth. The
// same whole number M and count of decimals as PlainDecimal takes, so the
// same value. False for any other form (a sign, a blank after a digit...).
bool EightPlain(const char* text, double& value) {
    if constexpr (std::endian::native != std::endian::little) return false;
    static constexpr double Pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    constexpr uint64_t Ones = 0x0101010101010101;
    uint64_t w;
    std::memcpy(&w, text, sizeof w);  // text[0] in the low byte
    uint64_t notBlank = w ^ (Ones * ' ');
    if (notBlank == 0) {
        value = 0;
        return true;
    }
    // The leading blanks become zeros ("0" is a blank with bit 4 set).
    int blanks = __builtin_ctzll(notBlank) / 8;
    w |= ((uint64_t(1) << (8 * blanks)) - 1) & (Ones * 0x10);
    // The first point (the lowest zero byte of w ^ "........" is exact) is
    // taken out, a "0" put in front, so that eight digits remain.
    uint64_t points = w ^ (Ones * '.');
    points = (points - Ones) & ~points & (Ones * 0x80);
    int decimals = 0;
    if (points != 0) {
        int k = __builtin_ctzll(points) / 8;
        uint64_t below = (uint64_t(1) << (8 * k)) - 1;
        w = ((w & below) << 8) | (w & ((~uint64_t(0) << (8 * k)) << 8)) | '0';
        decimals = 7 - k;
    }
    bool digits = ((w & (Ones * 0xF0)) | (((w + Ones * 6) & (Ones * 0xF0)) >> 4)) == Ones * 0x33;
    if (!digits) return false;
    // Pairs, then fours, then all eight digits.
    w -= Ones * '0';
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FF) * 0x000F424000000064) + (((w >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
        32;
    uint32_t m = (uint32_t)w;
    value = m == 0 ? 0.0 : (double)m / Pow10[decimals];
    return true;
}

// Any other text: the mantissa and the exponent read apart, the value by
// from_chars. Kept out of NumericValue so that the plain readings do not
// pay for its frame.
[[gnu::noinline]] double GeneralValue(const char* text, size_t n) {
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

}  // namespace

double NumericValue(const std::string& text) { return NumericValue(text.data(), text.size()); }

double NumericValue(const char* text, size_t n) {
    double fast;
    if (n == 8 && EightPlain(text, fast)) return fast;
    if (PlainDecimal(text, n, fast)) return fast;
    return GeneralValue(text, n);
}

void TakeSingle(const double& value, float& variable) {
    // Halfway between FLT_MAX and 2^128 rounds to even, that is beyond.
    constexpr double Limit = 0x1.ffffffp127;
    if (!(value > -Limit && value < Limit)) {
        ERRTRAP(ErrOverflow);
        return;
    }
    variable = static_cast<float>(value);
}
