/*
 * Turns a file's last-written time and today's date into day numbers and compares those, falling
 * back to today, or to "", when either cannot be had.
 */
#include "conversion/captureday.h"

#include "base/calendar.h"
#include "base/datetext.h"
#include "dos/lastwritten.h"

std::string CaptureDayOf(std::time_t written, const std::string& today) {
    std::string saved = DateTextAt(written);
    long savedDay, todayDay;
    int y, m, d;
    // As text 12-31-2023 would sort after 01-01-2024; by day number it comes before, so the saved
    // day is returned.
    if (DayOfDateText(saved, savedDay, y, m, d) && DayOfDateText(today, todayDay, y, m, d) && savedDay < todayDay)
        return saved;
    return today;
}

std::string CaptureDayOf(const DosFile& capture, const std::string& today) {
    std::time_t written;
    return DosLastWritten(capture, written) ? CaptureDayOf(written, today) : today;
}

std::string CaptureSavedInFuture(const DosFile& capture, const std::string& today) {
    std::time_t written;
    if (!DosLastWritten(capture, written)) return "";
    std::string saved = DateTextAt(written);
    long savedDay, todayDay;
    int y, m, d;
    if (!DayOfDateText(saved, savedDay, y, m, d) || !DayOfDateText(today, todayDay, y, m, d) || savedDay <= todayDay)
        return "";
    // MM-DD-YYYY is cut by position, year at 6, month at 0, day at 3: 03-09-2024 becomes
    // 2024-03-09.
    return saved.substr(6, 4) + "-" + saved.substr(0, 2) + "-" + saved.substr(3, 2);
}
