// Days of the Gregorian calendar, counted as whole numbers so that dates
// can be compared and a day added.
#pragma once
#include <string>

// Days since 1970-01-01 (negative before it), of the proleptic calendar.
long DayNumber(long year, int month, int day);

// Is year-month-day a day of the calendar (years 1 to 9999)?
bool RealDate(long year, int month, int day);

// The day number of a real date in the stored form (YYYY-MM-DD): false for
// any other text.
bool DayOfDate(const std::string& date, long& day);

// The same for DateText's form (MM-DD-YYYY), with the date's parts.
bool DayOfDateText(const std::string& text, long& day, int& year, int& month, int& dayOfMonth);
