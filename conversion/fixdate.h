// Date normalisation: rewrites a date text in place into the stored form
// YYYY-MM-DD. It takes month-first and day-first dates with "/", "." or ","
// between the parts, a month and a year alone, six digits in year-month-day
// order, one-, two- and four-digit years and year-first dates. It checks no
// calendar and shows nothing; a text it cannot take apart still gives back
// whatever parts it found.
#pragma once
#include <string>

// The two forms a conversion passes for every record are rewritten at once
// (fastpathseam.h).
void FIXDATE(std::string& date);
