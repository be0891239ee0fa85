// The numeric value of a text, as the program reads numbers everywhere:
// blanks at the start are skipped, then an optional sign, digits with an
// optional point and fraction, and an optional exponent (E or D, an optional
// sign, digits), read up to the first character that cannot continue the
// number. Anything else at the start, and the empty text, give 0.
// "04" gives 4, "-5" gives -5, "1-" gives 1.
#pragma once
#include <cstddef>
#include <string>

// Read in double precision. An exponent too large for a double gives an
// infinity of the number's sign, one too small gives 0; never NaN.
double NumericValue(const std::string& text);
// The same for the n characters at text.
double NumericValue(const char* text, size_t n);

// A value stored into a variable held as a 32-bit float, rounded to the
// nearest float. A value beyond the float's range is a failing step: it
// goes to ERRTRAP as an overflow and the variable keeps what it held, so no
// variable is ever an infinity or NaN from a reading.
void TakeSingle(const double& value, float& variable);
