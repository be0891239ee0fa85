// The numeric value of a text, as the program reads numbers everywhere:
// blanks at the start are skipped, then an optional sign, digits with an
// optional point and fraction, and an optional exponent (E or D, an optional
// sign, digits), read up to the first character that cannot continue the
// number. Anything else at the start, and the empty text, give 0.
// "04" gives 4, "-5" gives -5, "1-" gives 1.
#pragma once
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

// Read in double precision. An exponent too large for a double gives an
// infinity of the number's sign, one too small gives 0; never NaN.
double NumericValue(const std::string& text);
// The same for the n characters at text.
double NumericValue(const char* text, size_t n);

// A double stored as a 32-bit float with IEEE round-to-nearest: a value
// beyond the float range becomes an infinity of its sign.
inline float ToSingle(double value) {
    // Halfway between FLT_MAX and 2^128 rounds to even, that is to infinity.
    constexpr double Limit = 0x1.ffffffp127;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= Limit) return std::numeric_limits<float>::infinity();
    if (value <= -Limit) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
