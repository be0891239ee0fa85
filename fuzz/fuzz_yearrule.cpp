// The date of a quote on any capture day of 1980 to 2199 and any five date
// columns: always ten characters; a real month and day never more than a
// day after the capture's day nor a year or more before it (29 February:
// the last one there was); what is marked for no WARNING is a real date not
// after the day after; a text that is no real date gets the WARNING. The
// calendar of the standard library is the yardstick.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/errtrap.h"
#include "base/globals.h"
#include "conversion/quotedate.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace std::chrono;

const sys_days First = sys_days{year{1980} / 1 / 1};
const sys_days Last = sys_days{year{2199} / 12 / 31};

std::string StoredText(year_month_day d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", (int)d.year(), (unsigned)d.month(), (unsigned)d.day());
    return buf;
}

// A real date in the stored form, read by the standard library.
bool ReadStored(const std::string& s, sys_days& day) {
    int y, m, d;
    char tail;
    if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (StoredText(year{y} / month{(unsigned)m} / std::chrono::day{(unsigned)d}) != s) return false;
    year_month_day ymd = year{y} / month{(unsigned)m} / std::chrono::day{(unsigned)d};
    if (!ymd.ok()) return false;
    day = sys_days{ymd};
    return true;
}

// " 5/14", "05/14", "5/1  ": one or two digits, "/", one or two digits,
// blanks around, a month of 1 to 12 and a day that month can have.
bool PlainMonthDay(const std::string& s, unsigned& m, unsigned& d) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    auto number = [&](unsigned& v) {
        size_t start = i;
        v = 0;
        while (i < s.size() && i - start < 2 && s[i] >= '0' && s[i] <= '9') v = v * 10 + (unsigned)(s[i++] - '0');
        return i > start;
    };
    if (!number(m) || i >= s.size() || s[i] != '/') return false;
    ++i;
    if (!number(d)) return false;
    while (i < s.size() && s[i] == ' ') ++i;
    return i == s.size() && (year{2000} / month{m} / std::chrono::day{d}).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 9) return 0;
    ErrorStage = StageConvert;
    long span = (Last - First).count() + 1;
    long offset = (long)(data[0] | data[1] << 8 | data[2] << 16) % span;
    sys_days day = First + days{offset};
    year_month_day today{day};
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02u-%02u-%04d", (unsigned)today.month(), (unsigned)today.day(),
                  (int)today.year());
    std::string columns(reinterpret_cast<const char*>(data) + 4, size - 4);
    if ((data[3] & 1) && columns.size() >= 3) columns[2] = ':';
    std::string shown = std::string(clock) + " \"" + columns + "\"";

    DatedQuote q = DateQuote(columns, clock);
    if (q.Date.size() != 10) Fail("date not ten characters", shown + " -> " + q.Date);
    StartQuoteDates(clock, clock);
    for (int i = 0; i < 2; ++i) {
        DatedQuote again = DateOfQuote(columns);
        if (again.Date != q.Date || again.NoRealDate != q.NoRealDate || again.AfterDay != q.AfterDay)
            Fail("a run's date differs from the text's alone", shown + " -> " + again.Date + " / " + q.Date);
    }

    bool controlByte = false;
    for (unsigned char c : columns) controlByte |= c < 32;
    sys_days stored;
    bool real = ReadStored(q.Date, stored);
    if (q.TimeOfDay) {
        if (q.Date != StoredText(today) || q.NoRealDate)
            Fail("time of day not the capture's day", shown + " -> " + q.Date);
        return 0;
    }
    if (!real && !q.NoRealDate) Fail("no real date without a warning", shown + " -> " + q.Date);
    if (controlByte && !q.NoRealDate) Fail("a byte below 32 without a warning", shown + " -> " + q.Date);
    if (real && stored > day + days{1} && !(q.NoRealDate && q.AfterDay))
        Fail("more than a day after the capture's day without its warning", shown + " -> " + q.Date);
    if (q.NoRealDate) {
        std::string said = DateWarningText(columns, q);
        for (unsigned char c : said)
            if (c < 32) Fail("warning not printable", shown);
    } else {
        year_month_day got{stored};
        bool leapDay = got.month() == February && got.day() == std::chrono::day{29};
        if (!leapDay && stored <= day - days{365})
            Fail("a year or more before the capture's day", shown + " -> " + q.Date);
        // No later date of that month and day is real and not after the day after.
        for (year y = got.year() + years{1}; y <= today.year() + years{1}; ++y) {
            year_month_day later = y / got.month() / got.day();
            if (later.ok() && sys_days{later} <= day + days{1})
                Fail("not the latest such date", shown + " -> " + q.Date);
        }
    }
    unsigned m, d;
    if (PlainMonthDay(columns, m, d)) {
        if (q.NoRealDate) Fail("a real month and day warned of", shown + " -> " + q.Date);
        year_month_day got{stored};
        if (got.month() != month{m} || got.day() != std::chrono::day{d})
            Fail("not the month and day given", shown + " -> " + q.Date);
    }
    return 0;
}
