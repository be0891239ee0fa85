#include "base/datetext.h"

#include <cstdio>
#include <ctime>

ClockState Clock;

std::string DateText() {
    if (!Clock.FixedDate.empty()) return Clock.FixedDate;
    // A conversion asks once per record: the text is made anew only when
    // the second changes.
    static std::time_t madeAt = -1;
    static std::string made;
    std::time_t now = std::time(nullptr);
    if (now == madeAt) return made;
    std::tm local{};
    localtime_r(&now, &local);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    made = buf;
    madeAt = now;
    return made;
}
