#include "conversion/quotedate.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "base/calendar.h"
#include "conversion/fixdate.h"
#include "conversion/quoteline.h"
#include "dos/dospath.h"

namespace {

// The first ten characters, padded with blanks: what a record's date field holds.
std::string FirstTen(std::string date) {
    date.resize(10, ' ');
    return date;
}

std::string FixedWithYear(const std::string& text, const std::string& yearDigits) {
    std::string date = text + "/" + yearDigits;
    FIXDATE(date);
    return FirstTen(date);
}

// YYYY-MM-DD of a real date.
std::string StoredForm(long year, int month, int day) {
    char out[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
    for (int i = 3; i >= 0; --i, year /= 10) out[i] = (char)('0' + year % 10);
    out[5] = (char)('0' + month / 10);
    out[6] = (char)('0' + month % 10);
    out[8] = (char)('0' + day / 10);
    out[9] = (char)('0' + day % 10);
    return std::string(out, 10);
}

// MM-DD-YYYY as YYYY-MM-DD.
std::string StoredDay(const std::string& day) {
    std::string d = day;
    FIXDATE(d);
    return FirstTen(d);
}

// The month and the day FIXDATE reads in text, when the year it gives is
// the one put after the text: two such years must come back, with the same
// month and day. True only for a month and day that some year makes real.
bool MonthAndDay(const std::string& text, int& month, int& day) {
    int got[2][2];
    const char* probes[] = {"96", "97"};
    for (int i = 0; i < 2; ++i) {
        std::string d = FixedWithYear(text, probes[i]);
        if (d.compare(0, 2, "19") != 0 || d.compare(2, 2, probes[i]) != 0 || d[4] != '-' || d[7] != '-') return false;
        for (int at : {5, 6, 8, 9})
            if (d[at] < '0' || d[at] > '9') return false;
        got[i][0] = (d[5] - '0') * 10 + (d[6] - '0');
        got[i][1] = (d[8] - '0') * 10 + (d[9] - '0');
    }
    month = got[0][0];
    day = got[0][1];
    return got[1][0] == month && got[1][1] == day && RealDate(2000, month, day);
}

bool HasControlByte(const std::string& s) {
    for (unsigned char c : s)
        if (c < 32) return true;
    return false;
}

// Any byte below 32 as ^@ to ^_, so the line can be read on the screen.
std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 32) {
            out += '^';
            out += (char)(c + 64);
        } else {
            out += (char)c;
        }
    }
    return out;
}

struct {
    std::string CaptureDay, Today;  // MM-DD-YYYY
    long TimesOfDay = 0;            // quotes dated by a time of day this run
    std::unordered_map<uint64_t, DatedQuote> Known;
    DatedQuote Longer;              // the last text too long for a key
    // The texts last looked up, by their key's hash: most lines find their
    // date here without the map.
    struct Recent {
        uint64_t Key = ~uint64_t(0);  // no text's key
        const DatedQuote* Dated = nullptr;
    } Recent[64];
} Run;

void ForgetRecent() {
    for (auto& r : Run.Recent) r = {};
}

// A text of up to five characters as a number, no two texts the same: its
// length in the low byte, its bytes above in order.
uint64_t KeyOf(std::string_view columns) {
    uint64_t key = columns.size();
    if (columns.size() == 5) {
        uint32_t first;
        std::memcpy(&first, columns.data(), sizeof first);
        if constexpr (std::endian::native == std::endian::little)
            return key | (uint64_t)first << 8 | (uint64_t)(unsigned char)columns[4] << 40;
    }
    for (size_t i = 0; i < columns.size(); ++i) key |= (uint64_t)(unsigned char)columns[i] << (8 + 8 * i);
    return key;
}

// Enough for any capture's few texts; a capture of odd texts starts again.
constexpr size_t KnownMax = 4096;

}  // namespace

DatedQuote DateQuote(const std::string& columns, const std::string& captureDay) {
    DatedQuote q;
    if (columns.size() > TimeColonColumn - DateColumn && columns[TimeColonColumn - DateColumn] == ':') {
        q.TimeOfDay = true;
        q.Date = StoredDay(captureDay);
        return q;
    }
    std::string text = columns;
    text.erase(text.find_last_not_of(' ') + 1);
    long c;
    int cy, cm, cd;
    bool dayKnown = DayOfDateText(captureDay, c, cy, cm, cd);
    int month, day;
    if (dayKnown && MonthAndDay(text, month, day)) {
        // The year of the capture's day, the next one for a 1 January on
        // 31 December, and back to the last 29 February (up to eight years,
        // over a century year that has none).
        for (long y = cy + 1; y >= cy - 8; --y) {
            if (!RealDate(y, month, day) || DayNumber(y, month, day) > c + 1) continue;
            q.Date = StoredForm(y, month, day);
            q.NoRealDate = HasControlByte(columns);
            return q;
        }
    }
    std::string yearDigits = captureDay.size() <= 2 ? captureDay : captureDay.substr(captureDay.size() - 2);
    q.Date = FixedWithYear(text, yearDigits);
    // Without a day to rule by (a clock text of another form), only what
    // is plainly no date is marked.
    long stored;
    bool real = DayOfDate(q.Date, stored);
    q.NoRealDate = dayKnown || !real || HasControlByte(columns);
    q.AfterDay = dayKnown && real && stored > c + 1;
    return q;
}

void StartQuoteDates(const std::string& captureDay, const std::string& today) {
    Run.CaptureDay = captureDay;
    Run.Today = today;
    Run.TimesOfDay = 0;
    Run.Known.clear();
    ForgetRecent();
}

const DatedQuote& DateOfQuote(std::string_view columns) {
    if (columns.size() > 5) {
        Run.Longer = DateQuote(std::string(columns), Run.CaptureDay);
        return Run.Longer;
    }
    uint64_t key = KeyOf(columns);
    auto& recent = Run.Recent[(key * 0x9E3779B97F4A7C15) >> 58];
    if (recent.Key != key) {
        auto found = Run.Known.find(key);
        if (found == Run.Known.end()) {
            if (Run.Known.size() >= KnownMax) {
                Run.Known.clear();
                ForgetRecent();
            }
            found = Run.Known.emplace(key, DateQuote(std::string(columns), Run.CaptureDay)).first;
        }
        recent = {key, &found->second};
    }
    if (recent.Dated->TimeOfDay) ++Run.TimesOfDay;
    return *recent.Dated;
}

long QuoteDatesTimesOfDay() { return Run.TimesOfDay; }

std::string QuoteDayNote(const std::string& capture) {
    if (Run.TimesOfDay == 0 || Run.CaptureDay == Run.Today) return "";
    // The name as stored, as a listing shows it; as given when it is gone.
    std::string host, name;
    if (DosToHost(capture, true, host) == 0) {
        name = host.substr(host.rfind('/') + 1);
    } else {
        size_t cut = capture.find_last_of("\\/:");
        name = cut == std::string::npos ? capture : capture.substr(cut + 1);
    }
    return "time-of-day quotes dated " + StoredDay(Run.CaptureDay) + ", the day " + name + " was saved";
}

std::string DateWarningText(const std::string& columns, const DatedQuote& dated) {
    std::string stored = dated.Date;
    stored.erase(stored.find_last_not_of(' ') + 1);
    std::string text = "date \"" + Printable(columns) + "\" is no real date: stored as " + Printable(stored);
    if (dated.AfterDay) text += ", more than a day after " + StoredDay(Run.CaptureDay);
    return text;
}
