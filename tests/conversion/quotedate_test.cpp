/*
 * Checks how the five date columns of a quote, which hold a month and day or a time of day but no
 * year, become a full record date with the help of the day the capture was saved. DateQuote
 * answers from its two arguments alone and is held to a table of cases and to the standard
 * calendar. StartQuoteDates opens a run with the capture day and today; DateOfQuote then dates
 * texts within that run, and its answers must equal DateQuote's. QuoteDayNote reports on the run
 * so far, so it is asked after the texts have been dated.
 */
#include "conversion/quotedate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/screen.h"

namespace {

using namespace std::chrono;

// The stage mark is set last, so that nothing the two resets do can replace it before a test body
// starts.
struct QuoteDateTest : ::testing::Test {
    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        ErrorStage = StageConvert;
    }
};

// Columns is a std::string because some rows hold NUL bytes and are built with an explicit length.
// Date is compared over exactly ten bytes, so each literal must supply ten; shorter results are
// padded with blanks, as in "1992-0-0  ".
struct YearCase {
    std::string Columns;     // the quote's columns 63-67
    const char* CaptureDay;  // MM-DD-YYYY
    const char* Date;        // the record's date field
    bool Warned;
    const char* Why;
};

// The year chosen is the latest in which the month and day exist and fall no later than the day
// after the capture. For 02/29 captured on 02-27-2104 the limit is 28 February 2104, which rules
// out 2104; 2100 has no such day, so the answer is 2096.
TEST_F(QuoteDateTest, AMonthAndDayTakeTheYearThatPutsThemNoLaterThanTheDayAfter) {
    const YearCase cases[] = {
        {"05/14", "05-14-1992", "1992-05-14", false, "the day itself"},
        {"05/13", "05-14-1992", "1992-05-13", false, "the day before"},
        {"05/15", "05-14-1992", "1992-05-15", false, "one day ahead: a market ahead of the clock"},
        {"05/16", "05-14-1992", "1991-05-16", false, "two days ahead: last year's"},
        {"12/29", "01-04-2027", "2026-12-29", false, "a December capture converted in January"},
        {"01/01", "12-31-2026", "2027-01-01", false, "1 January on 31 December: one day ahead"},
        {"12/31", "12-31-2026", "2026-12-31", false, "31 December on 31 December"},
        {"07/20", "06-15-2028", "2027-07-20", false, "a later month of the year before"},
        {"25/12", "05-14-1992", "1991-12-25", false, "day first, as FIXDATE reads it"},
        // The century is the year's, not that of two year digits.
        {"12/31", "01-01-2000", "1999-12-31", false, "1999/2000"},
        {"01/01", "12-31-1999", "2000-01-01", false, "2000 from 1999"},
        {"07/04", "01-10-2000", "1999-07-04", false, "the year before 2000"},
        {"12/29", "01-04-2050", "2049-12-29", false, "2049 from 2050"},
        {"01/01", "12-31-2049", "2050-01-01", false, "2050 from 2049"},
        {"12/31", "12-31-2049", "2049-12-31", false, "the last day of 2049"},
        {"01/02", "01-01-2050", "2050-01-02", false, "one day ahead in 2050"},
        {"06/15", "03-01-2050", "2049-06-15", false, "a later month of 2049"},
        {"05/14", "05-14-2060", "2060-05-14", false, "2060, which two digits would make 1960"},
        {"12/29", "01-04-2100", "2099-12-29", false, "2099 from 2100"},
        {"01/01", "12-31-2099", "2100-01-01", false, "2100 from 2099"},
        // 29 February: the last one there was, over 2100 that has none.
        {"02/29", "03-01-2028", "2028-02-29", false, "this year's, past"},
        {"02/29", "02-28-2028", "2028-02-29", false, "tomorrow"},
        {"02/29", "02-27-2028", "2024-02-29", false, "ahead: the one before"},
        {"02/29", "06-01-2027", "2024-02-29", false, "a year without one"},
        {"02/29", "02-29-2000", "2000-02-29", false, "2000 has one"},
        {"02/29", "03-01-2100", "2096-02-29", false, "2100 has none"},
        {"02/29", "02-27-2104", "2096-02-29", false, "eight years back"},
        {"03/01", "02-28-2028", "2027-03-01", false, "two days ahead in a leap year"},
        // The date as a record stores it: blanks after a one-digit month or
        // day, or before it, are the same date.
        {"5/14 ", "01-02-1993", "1992-05-14", false, "left-aligned: last year's like 05/14"},
        {" 5/14", "01-02-1993", "1992-05-14", false, "right-aligned"},
        {"5/1  ", "05-14-1992", "1992-05-01", false, "one-digit month and day, left-aligned"},
        {"5/14", "05-14-1992", "1992-05-14", false, "the line ends after the date"},
        // No year makes these a real month and day: as FIXDATE gives them
        // with the capture's year digits.
        {"02/30", "12-25-2026", "2026-02-30", true, "no such day"},
        {"04/31", "05-14-1992", "1992-04-31", true, "no 31st in April"},
        {"05/35", "12-25-2026", "2035-05-26", true, "day above 31: FIXDATE takes it for the year"},
        {"05/60", "12-25-2026", "1960-05-26", true, "a real date, of no month and day"},
        {"13/13", "12-25-2026", "2026-13-13", true, "no month 13"},
        {"", "05-14-1992", "1992-0-0  ", true, "the line ends before the date"},
        {"ABCDE", "05-14-1992", "1992-0E-0 ", true, "letters"},
        {std::string("\0\0\0\0\0", 5), "12-25-2026", "2026-0\0-0 ", true, "NUL bytes"},
        {std::string("05/1\0", 5), "05-14-1992", "1992-05-0\0", true, "a NUL after the day"},
        {std::string("5/14\x1a", 5), "05-14-1992", "1992-05-14", true, "a control byte FIXDATE passes over"},
        // A time of day is the capture's day.
        {"10:30", "12-31-2049", "2049-12-31", false, "a time of day"},
        {std::string("10:\0\0", 5), "05-14-1992", "1992-05-14", false, "a time of day, however written"},
    };
    for (const YearCase& c : cases) {
        DatedQuote q = DateQuote(c.Columns, c.CaptureDay);
        // The length of ten keeps NUL bytes inside the expected text; without it the string would
        // end at the first one.
        EXPECT_EQ(q.Date, std::string(c.Date, 10)) << c.Why;
        EXPECT_EQ(q.NoRealDate, c.Warned) << c.Why;
        // A colon in the third column is what marks a time of day, whatever follows it. The size
        // is tested first because one row has no columns at all.
        EXPECT_EQ(q.TimeOfDay, c.Columns.size() >= 3 && c.Columns[2] == ':') << c.Why;
    }
}

TEST_F(QuoteDateTest, AWarningNamesTheTextAndWhatWasStored) {
    struct Case {
        std::string Columns;
        const char* Said;
    };
    // A NUL is shown as ^@ and the blanks that fill the stored date to ten are dropped. The
    // closing "more than a day after" part appears for 2035-05-26, which lies beyond 2026-12-26,
    // and not for 2026-02-30.
    const Case cases[] = {
        {"02/30", "date \"02/30\" is no real date: stored as 2026-02-30"},
        {"05/35", "date \"05/35\" is no real date: stored as 2035-05-26, more than a day after 2026-12-25"},
        {std::string("\0\0\0\0\0", 5), "date \"^@^@^@^@^@\" is no real date: stored as 2026-0^@-0"},
        {"", "date \"\" is no real date: stored as 2026-0-0"},
    };
    StartQuoteDates("12-25-2026", "12-25-2026");
    for (const Case& c : cases) {
        DatedQuote q = DateOfQuote(c.Columns);
        EXPECT_TRUE(q.NoRealDate);
        EXPECT_EQ(DateWarningText(c.Columns, q), c.Said);
    }
}

TEST_F(QuoteDateTest, ARunDatesEachTextAsAloneAndNotesACaptureDayThatIsNotToday) {
    StartQuoteDates("12-31-2026", "01-01-2027");
    // 12/31 comes twice, so the second lookup may meet a remembered answer, and the two times of
    // day differ in text but share one date.
    for (const char* text : {"12/31", "01/01", "01/02", "10:30", "12/31", "10:31", "02/30"}) {
        DatedQuote alone = DateQuote(text, "12-31-2026");
        DatedQuote inRun = DateOfQuote(text);
        EXPECT_EQ(inRun.Date, alone.Date) << text;
        EXPECT_EQ(inRun.NoRealDate, alone.NoRealDate) << text;
    }
    // Two days ahead of 12-31-2026, so it falls back to the start of the same year.
    EXPECT_EQ(DateOfQuote("01/02").Date, "2026-01-02");
    // The time of day came several texts earlier and still counts; the path is cut to its file
    // name.
    EXPECT_EQ(QuoteDayNote("C:\\CIM\\QUOTES.TXT"), "time-of-day quotes dated 2026-12-31, the day QUOTES.TXT was saved");

    // Without a time of day, or on the capture's own day, there is nothing to say.
    StartQuoteDates("12-31-2026", "01-01-2027");
    // The run before this one did meet a time of day, so an empty note also shows that a new start
    // forgets it.
    DateOfQuote("12/31");
    EXPECT_EQ(QuoteDayNote("QUOTES.TXT"), "");
    StartQuoteDates("01-01-2027", "01-01-2027");
    DateOfQuote("10:30");
    EXPECT_EQ(QuoteDayNote("QUOTES.TXT"), "");
}

// More texts than the memo of recent texts has room for, and than a run
// keeps (it starts again then), each looked up again and again: every one
// dated as alone.
TEST_F(QuoteDateTest, ManyTextsInARunAreDatedAsAlone) {
    std::vector<std::string> texts;
    for (int a = 0; a < 100; ++a)
        for (int b = 0; b < 60; ++b) {
            char text[6];
            // Every third b gives a time of day. The rest include impossible pairs such as 99/59,
            // so warnings go through the memo too.
            std::snprintf(text, sizeof text, "%02d%c%02d", a, b % 3 == 0 ? ':' : '/', b);
            texts.push_back(text);
        }
    texts.push_back("1/2");
    texts.push_back("");
    texts.push_back("01/02  ");  // longer than any key
    StartQuoteDates("06-15-2026", "06-15-2026");
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < texts.size(); i += 1 + pass) {
            // 7919 shares no factor with the 6003 texts, so the first pass meets each text once,
            // in scattered order. The second pass takes every other step and asks again for about
            // half of them.
            const std::string& text = texts[(i * 7919) % texts.size()];
            DatedQuote alone = DateQuote(text, "06-15-2026");
            // Everything read through this reference is read before DateOfQuote is called again.
            const DatedQuote& inRun = DateOfQuote(text);
            ASSERT_EQ(inRun.Date, alone.Date) << text;
            ASSERT_EQ(inRun.NoRealDate, alone.NoRealDate) << text;
            ASSERT_EQ(inRun.AfterDay, alone.AfterDay) << text;
            ASSERT_EQ(DateOfQuote(text).Date, alone.Date) << text;  // found again at once
        }
}

std::string ClockText(year_month_day d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", (unsigned)d.month(), (unsigned)d.day(), (int)d.year());
    return buf;
}

std::string StoredText(year_month_day d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", (int)d.year(), (unsigned)d.month(), (unsigned)d.day());
    return buf;
}

// Every day of 1980 to 2199 against the calendar of the standard library:
// the latest date of that month and day not after the next day, within the
// year before (29 February: the last one there was).
TEST_F(QuoteDateTest, EveryCaptureDayOf1980To2199) {
    // Month and Day repeat what Columns says, so the expected date is built without reading the
    // text.
    struct Text {
        const char* Columns;
        unsigned Month, Day;
    };
    const Text texts[] = {{"01/01", 1, 1}, {"12/31", 12, 31}, {"02/29", 2, 29}, {"02/28", 2, 28},
                          {"03/01", 3, 1}, {"06/15", 6, 15},  {"5/14 ", 5, 14}};
    long wrong = 0;
    for (sys_days day = sys_days{year{1980} / 1 / 1}; day <= sys_days{year{2199} / 12 / 31}; day += days{1}) {
        year_month_day today{day};
        std::string clock = ClockText(today);
        for (const Text& t : texts) {
            year_month_day expected{};
            // The search starts a year ahead because 01/01 captured on 31 December belongs to the
            // next year. It ends within a few steps, since even 29 February recurs within eight
            // years.
            for (year y = today.year() + years{1};; --y) {
                // The full name is needed because the loop variable day hides the type.
                expected = y / month{t.Month} / std::chrono::day{t.Day};
                // ok() must come first: 29 February of a common year would otherwise convert to 1
                // March and be accepted.
                if (expected.ok() && sys_days{expected} <= day + days{1}) break;
            }
            DatedQuote q = DateQuote(t.Columns, clock);
            // A guard on the expected date itself: it must be less than 365 days old. February is
            // exempt because its 29th can lie years back.
            bool inYear = sys_days{expected} > day - days{365} || t.Month == 2;
            // The counter rises only on a mismatch, and the first five are printed; the check
            // after the loops catches any number.
            if ((q.Date != StoredText(expected) || q.NoRealDate || !inYear) && ++wrong <= 5)
                ADD_FAILURE() << t.Columns << " on " << clock << " gave " << q.Date << ", not " << StoredText(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
