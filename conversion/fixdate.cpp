#include "conversion/fixdate.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/errtrap.h"
#include "base/numval.h"
#include "conversion/fastpathseam.h"

namespace {

bool FastPath = true;  // off only in tests (fastpathseam.h)

// The last n characters; the whole text when it is shorter.
std::string Right(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

bool AllDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// A test of a part's 32-bit numeric value. A value beyond a float is a
// failing step (it goes to ERRTRAP), and the test does not hold, so the
// step it guards has no effect: "8D42" is no month above 12.
template <class Test>
bool PartValueIs(const std::string& part, Test test) {
    float value = std::numeric_limits<float>::quiet_NaN();  // kept when the value does not fit
    TakeSingle(NumericValue(part), value);
    return !std::isnan(value) && test(value);
}

bool Below(const std::string& part, float limit) {
    return PartValueIs(part, [limit](float v) { return v < limit; });
}

bool Above(const std::string& part, float limit) {
    return PartValueIs(part, [limit](float v) { return v > limit; });
}

// A month or day below 10 gets its leading "0"; an empty part becomes "0".
void PadPart(std::string& part) {
    if (Below(part, 10)) part = std::string("0").append(Right(part, 1));
}

bool IsDateSep(char c) { return c == '/' || c == '-' || c == '.' || c == ','; }

// The two forms a conversion hands over for every record, MM/DD/YY and
// today's MM-DD-YYYY, with a month and a day in range: the stored form at
// once, as the steps below would build it. False for anything else.
bool CommonForm(std::string& date) {
    size_t n = date.size();
    if (n != 8 && n != 10) return false;
    for (size_t i = 0; i < n; ++i) {
        bool sep = i == 2 || i == 5;
        if (sep ? !IsDateSep(date[i]) : (date[i] < '0' || date[i] > '9')) return false;
    }
    int month = (date[0] - '0') * 10 + (date[1] - '0');
    int day = (date[3] - '0') * 10 + (date[4] - '0');
    if (month > 12 || day > 31) return false;
    char out[10];
    if (n == 8) {
        int year = (date[6] - '0') * 10 + (date[7] - '0');
        out[0] = year < 50 ? '2' : '1';
        out[1] = year < 50 ? '0' : '9';
        out[2] = date[6];
        out[3] = date[7];
    } else {
        // A four-digit year keeps its century; below 100 it would not.
        if (date[6] == '0' && date[7] == '0') return false;
        std::memcpy(out, date.data() + 6, 4);
    }
    out[4] = '-';
    out[5] = date[0];
    out[6] = date[1];
    out[7] = '-';
    out[8] = date[3];
    out[9] = date[4];
    date.assign(out, 10);
    return true;
}

}  // namespace

void SetFixdateFastPathForTests(bool on) { FastPath = on; }

void FIXDATE(std::string& date) {
    if (FastPath && CommonForm(date)) return;
    std::string t = date;
    size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) {
        t.clear();
    } else {
        t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    }

    // A month and a year alone: the day is the last day of that month.
    if (t.size() == 5 && t[2] == '/') {
        std::string month = t.substr(0, 2);
        std::string day = "31/";
        if (month == "02") {
            day = "28/";
        } else if (month == "04" || month == "06" || month == "09" || month == "11") {
            day = "30/";
        }
        t = t.substr(0, 3) + day + t.substr(3);
    }

    for (char sep : {'/', '.', ','})
        for (char& c : t)
            if (c == sep) c = '-';

    // Six digits are year, month and day; "4-5-93" is an ordinary date.
    if (t.size() == 6 && AllDigits(t)) t = t.substr(2, 2) + "-" + t.substr(4, 2) + "-" + t.substr(0, 2);

    size_t len = t.size();
    size_t p1 = t.find('-') + 1;                  // 0 when there is none
    size_t p2 = Right(t, len - p1).find('-') + 1;  // how far the second "-" lies behind the first

    // Year first with a one-digit month or day: complete it.
    if (p1 == 5 && p2 > 0) {
        std::string year = t.substr(0, 4);
        std::string month = t.substr(p1, p2 - 1);
        std::string day = t.substr(p1 + p2);
        if (AllDigits(year) && AllDigits(month) && AllDigits(day) && month.size() <= 2 && day.size() <= 2 &&
            (month.size() == 1 || day.size() == 1)) {
            if (month.size() == 1) month = "0" + month;
            if (day.size() == 1) day = "0" + day;
            date = year + "-" + month + "-" + day;
            return;
        }
    }

    // Already in the stored form.
    if (p1 == 5 && p2 == 3) {
        date = t;
        return;
    }

    std::string month, day, year;
    if (p1 > 0) {
        month = t.substr(0, p1 - 1);
    } else {
        ERRTRAP(ErrIllegalFunctionCall);
    }
    if (p2 > 0) {
        day = t.substr(p1, p2 - 1);
        // A four-digit year at the end keeps its century.
        std::string rest = t.substr(p1 + p2);
        year = rest.size() == 4 && AllDigits(rest) ? rest : Right(t, 2);
    } else {
        ERRTRAP(ErrIllegalFunctionCall);
        year = Right(t, 2);
    }

    if (Above(day, 31)) std::swap(day, year);
    if (Above(month, 12)) std::swap(month, day);
    PadPart(month);
    PadPart(day);
    if (Below(year, 10)) year = "200" + Right(year, 1);
    if (Below(year, 50)) year = "20" + Right(year, 2);
    if (Below(year, 100)) year = "19" + Right(year, 2);

    date = year + "-" + month + "-" + day;
}
