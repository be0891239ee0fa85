// The date of a quote stamped with its month and day alone: the year is
// the one that makes it the latest real date not more than one day after
// today.
#pragma once
#include <string>

// monthDay is the capture's date text (MM/DD), today DateText()'s
// MM-DD-YYYY. FIXDATE gives the date for today's two year digits; when that
// is a real date more than one day after today, what FIXDATE gives for the
// year before is taken. A 29 February is taken from the last year that had
// one not after tomorrow (up to four years back), and a 1 January on 31
// December from the next year. A text that no year makes a real date not
// after tomorrow is dated as FIXDATE gives it for today's year.
std::string QuoteDateOf(const std::string& monthDay, const std::string& today);

// The day number of a real date in the stored form (YYYY-MM-DD): false for
// any other text.
bool DayOfDate(const std::string& date, long& day);
