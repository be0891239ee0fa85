#include "base/datetext.h"

#include <cstdio>
#include <ctime>

#include "base/dateseam.h"

namespace {
std::string DateForTests;  // "" unless a test has fixed the date
}  // namespace

void SetDateForTests(const std::string& date) { DateForTests = date; }

std::string DateText() {
    if (!DateForTests.empty()) return DateForTests;
    // A conversion asks once per record: the text is made anew only when
    // the second changes.
    static std::time_t madeAt = -1;
    static std::string made;
    std::time_t now = std::time(nullptr);
    if (now == madeAt) return made;
    made = DateTextAt(now);
    madeAt = now;
    return made;
}

std::string DateTextAt(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return buf;
}
