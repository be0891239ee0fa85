// The reference the program's number reading and record writing are held
// to, in the tests and the fuzz harnesses, made another way than either:
// a text is read by the C library's strtod after its number is picked out;
// a float's value is taken exactly as a decimal big number (a float is
// m * 2^e, that is m * 5^-e / 10^-e), and every rounding is done on those
// digits. The program never uses it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace oracle {

// The numeric value of the n characters at text, read in double precision:
// blanks, a sign, digits with a point, an exponent with E or D; 0 for
// anything else and never a negative zero.
inline double NumericValue(const char* text, size_t n) {
    std::string s(text, n);
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    std::string number;
    if (s[i] == '+' || s[i] == '-') number += s[i++];
    size_t digits = 0;
    auto takeDigits = [&] {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            number += s[i++];
            ++digits;
        }
    };
    takeDigits();
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        takeDigits();
    }
    if (digits == 0) return 0;
    if (i < s.size() && s[i] != 0 && std::strchr("EeDd", s[i]) != nullptr) {
        size_t j = i + 1;
        std::string sign;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) sign = s[j++];
        std::string exponent;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') exponent += s[j++];
        // An exponent of any length: its value only needs to lie beyond
        // every double, which six digits do.
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size()));
        if (exponent.size() > 6) exponent = "999999";
        if (j > i + 1 + sign.size()) number += "e" + sign + (exponent.empty() ? "0" : exponent);
    }
    double value = std::strtod(number.c_str(), nullptr);
    return value == 0 ? 0.0 : value;
}

inline double NumericValue(const std::string& text) { return NumericValue(text.data(), text.size()); }

// Whether a double has a 32-bit float: below the point halfway between the
// largest float and 2^128, which rounds to even, that is to infinity.
inline bool FitsSingle(double value) {
    return std::fabs(value) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
}

// A float's magnitude exactly: the whole number Digits (most significant
// first, no leading zeros, empty for zero) divided by 10^Decimals.
struct Exact {
    std::vector<int> Digits;
    int Decimals = 0;
};

// The digits of a little-endian decimal number, most significant first.
inline std::vector<int> MostFirst(std::vector<int> little) {
    while (!little.empty() && little.back() == 0) little.pop_back();
    return std::vector<int>(little.rbegin(), little.rend());
}

inline void MultiplySmall(std::vector<int>& little, int factor) {
    int carry = 0;
    for (int& d : little) {
        int v = d * factor + carry;
        d = v % 10;
        carry = v / 10;
    }
    for (; carry > 0; carry /= 10) little.push_back(carry % 10);
}

inline Exact ExactOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int field = (int)((bits >> 23) & 0xFF);
    uint32_t m = bits & 0x7FFFFF;
    int e = field == 0 ? -149 : field - 150;
    if (field != 0) m |= 0x800000;
    std::vector<int> little;
    for (uint32_t v = m; v > 0; v /= 10) little.push_back((int)(v % 10));
    Exact r;
    if (e >= 0) {
        for (int k = 0; k < e; ++k) MultiplySmall(little, 2);
    } else {
        for (int k = 0; k < -e; ++k) MultiplySmall(little, 5);
        r.Decimals = -e;
    }
    r.Digits = MostFirst(little);
    return r;
}

// digits (most significant first) plus one, as a new number.
inline std::vector<int> PlusOne(std::vector<int> digits) {
    int i = (int)digits.size() - 1;
    while (i >= 0 && digits[i] == 9) digits[i--] = 0;
    if (i < 0) {
        digits.insert(digits.begin(), 1);
    } else {
        ++digits[i];
    }
    return digits;
}

// The first keep digits of digits, rounded half away from zero by the
// first digit dropped; keep 0 gives one unit or nothing.
inline std::vector<int> KeepRounded(const std::vector<int>& digits, int keep) {
    if (keep >= (int)digits.size()) return digits;
    if (keep < 0) return {};
    std::vector<int> kept(digits.begin(), digits.begin() + keep);
    if (digits[keep] >= 5) kept = PlusOne(kept);
    return MostFirst(std::vector<int>(kept.rbegin(), kept.rend()));
}

// The magnitude rounded to q decimals, as a whole number of 10^-q units.
inline std::vector<int> RoundedUnits(float x, int q) {
    Exact e = ExactOf(x);
    std::vector<int> digits = e.Digits;
    if (q >= e.Decimals) {
        if (!digits.empty()) digits.insert(digits.end(), (size_t)(q - e.Decimals), 0);
        return digits;
    }
    return KeepRounded(digits, (int)digits.size() - (e.Decimals - q));
}

inline std::string Text(const std::vector<int>& digits) {
    std::string s;
    for (int d : digits) s += (char)('0' + d);
    return s;
}

// A float's text: a blank or "-", its magnitude to 7 significant digits in
// fixed form while that takes at most seven digits, else in scientific
// form: a digit, the others after a point, E, the exponent's sign and two
// digits or more.
inline std::string NumberText(float x) {
    if (std::isnan(x)) return " NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : " INF";
    std::string sign = std::signbit(x) && x != 0 ? "-" : " ";
    Exact e = ExactOf(x);
    if (e.Digits.empty()) return sign + "0";
    // The leading digit stands at 10^lead.
    int lead = (int)e.Digits.size() - 1 - e.Decimals;
    std::vector<int> kept = KeepRounded(e.Digits, 7);
    if (kept.size() > std::min<size_t>(7, e.Digits.size())) {  // 9999999.5 became 10000000
        ++lead;
        kept.pop_back();
    }
    while (!kept.empty() && kept.back() == 0) kept.pop_back();
    int lowest = lead - (int)kept.size() + 1;  // where the last significant digit stands
    // The digits the fixed form writes: the whole part's and the
    // fraction's, zeros after the point included.
    int fixedDigits = (lead >= 0 ? lead + 1 : 0) + (lowest < 0 ? -lowest : 0);
    if (fixedDigits <= 7) {
        std::string whole, fraction;
        for (int pos = lead; pos >= 0; --pos) {
            int i = lead - pos;
            whole += (char)('0' + (i < (int)kept.size() ? kept[i] : 0));
        }
        for (int pos = -1; pos >= lowest; --pos) {
            int i = lead - pos;
            fraction += (char)('0' + (i >= 0 && i < (int)kept.size() ? kept[i] : 0));
        }
        return sign + whole + (fraction.empty() ? "" : "." + fraction);
    }
    std::string digits = Text(kept);
    std::string exponent = std::to_string(std::abs(lead));
    if (exponent.size() < 2) exponent = "0" + exponent;
    return sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + "E" +
           (lead < 0 ? "-" : "+") + exponent;
}

// The record template for price fields of n positions and a volume of m.
inline std::string Template(size_t n, size_t m) {
    std::string price = std::string(n, '#') + ".###";
    return "\"\\        \\\"," + price + "," + price + "," + price + "," + std::string(m, '#');
}

// n and m for a record: the text sizes of Price1's whole part (toward
// zero) and of the volume, less the sign's place.
inline size_t PriceWidth(float price1) { return NumberText(std::trunc(price1)).size() - 1; }
inline size_t VolumeWidth(float volume) { return NumberText(volume).size() - 1; }

// One field of p digit positions, a price with three decimals or the
// volume with none.
inline std::string Field(float value, size_t p, bool price) {
    if (std::isnan(value)) return "%NAN";
    if (std::isinf(value)) return value < 0 ? "%-INF" : "%INF";
    int q = price ? 3 : 0;
    std::string units = Text(RoundedUnits(value, q));
    bool negative = value < 0 && !units.empty();
    if ((int)units.size() < q) units.insert(0, (size_t)q - units.size(), '0');
    std::string whole = units.substr(0, units.size() - q), decimals = units.substr(units.size() - q);
    size_t sign = negative ? 1 : 0;
    if (whole.empty() && (!price || sign + 1 <= p)) whole = "0";
    std::string text = (negative ? "-" : "") + whole + (price ? "." + decimals : "");
    if (sign + whole.size() <= p) return std::string(p - sign - whole.size(), ' ') + text;
    return "%" + text;
}

// The record (without its line end) that the template of these values,
// filled, gives.
inline std::string Record(const std::string& date, float price1, float price2, float price3, float volume) {
    size_t n = PriceWidth(price1), m = VolumeWidth(volume);
    std::string dateField = date.substr(0, 10);
    dateField.resize(10, ' ');
    return "\"" + dateField + "\"," + Field(price1, n, true) + "," + Field(price2, n, true) + "," +
           Field(price3, n, true) + "," + Field(volume, m, false);
}

}  // namespace oracle
