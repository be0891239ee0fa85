#include <gtest/gtest.h>

#include <cstdio>

#include <random>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "conversion/fastpathseam.h"
#include "conversion/fixdate.h"

namespace {

struct FixdateTest : ::testing::Test {
    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        ErrorStage = StageConvert;
    }
};

struct DateCase {
    const char* Given;
    const char* Back;
};

// Every form the conversion can meet, and those it can not check.
TEST_F(FixdateTest, NormalisesEveryAcceptedForm) {
    const DateCase cases[] = {
        {"04/15/93", "1993-04-15"},    {" 4/15/93 ", "1993-04-15"},   {"04-15-1993", "1993-04-15"},
        {"01-05-2003", "2003-01-05"},  {"1/2/1993", "1993-01-02"},    {"06/30/00", "2000-06-30"},
        {"12/31/49", "2049-12-31"},    {"01/02/50", "1950-01-02"},    {"04/15/5", "2005-04-15"},
        {"02/93", "1993-02-28"},       {"02/96", "1996-02-28"},       {"11/93", "1993-11-30"},
        {"12/93", "1993-12-31"},       {"13/93", "1993-31-13"},       {"930415", "1993-04-15"},
        {"030415", "2003-04-15"},      {"15.04.93", "1993-04-15"},    {"04,15,93", "1993-04-15"},
        {"04-93-15", "1993-04-15"},    {"04-1993-15", "1993-04-15"},  {"1993-04-15", "1993-04-15"},
        {"1993/04/15", "1993-04-15"},  {"04/31/93", "1993-04-31"},    {"04/45/93", "2045-04-93"},
        {"05/14/92", "1992-05-14"},    {"05-14-1992", "1992-05-14"},  {"   05/14/92", "1992-05-14"},
        // A year first, a four-digit year at the end, and one-digit months
        // and days with separators.
        {"4/5/93", "1993-04-05"},      {"1993-4-15", "1993-04-15"},   {"1993-04-5", "1993-04-05"},
        {"1993-4-5", "1993-04-05"},    {"1993/4/5", "1993-04-05"},    {"04/15/1903", "1903-04-15"},
        {"04/15/2093", "2093-04-15"},  {"4.5.93", "1993-04-05"},      {"12/31/1999", "1999-12-31"},
        {"15.04.1903", "1903-04-15"},  {"1/2/1903", "1903-01-02"},    {"04-15-2049", "2049-04-15"},
    };
    for (const auto& c : cases) {
        std::string date = c.Given;
        FIXDATE(date);
        EXPECT_EQ(date, c.Back) << '"' << c.Given << '"';
    }
    EXPECT_EQ(LastErrorCode, 0);
}

// A part is compared by its 32-bit value: one beyond a float is a failing
// step (an overflow for the trap), and the test it was taken for does
// nothing, so the part stays where it was cut.
TEST_F(FixdateTest, APartBeyondAFloatIsAFailingStepThatChangesNothing) {
    const DateCase cases[] = {
        {"8D42//99", "1999-8D42-0"},      // no month above 12, and not padded
        {"04/4E38/93", "1993-04-4E38"},   // no day above 31 to swap with the year
        {"1E39/4/93", "1993-1E39-04"},    // no month to swap with the day
        {"04/15/9D99", "1999-04-15"},     // the year's last two characters
    };
    for (const auto& c : cases) {
        std::string date = c.Given;
        LastErrorCode = 0;
        FIXDATE(date);
        EXPECT_EQ(date, c.Back) << '"' << c.Given << '"';
        EXPECT_EQ(LastErrorCode, std::string(c.Given) == "04/15/9D99" ? 0 : ErrOverflow) << '"' << c.Given << '"';
    }
    // 3E38 still fits: it is a day above 31.
    std::string date = "04/3E38/93";
    FIXDATE(date);
    EXPECT_EQ(date, "3E38-04-93");
}

// A part that cannot be cut stays empty; the failed cut goes to the trap,
// which shows nothing under the conversion's stage mark.
TEST_F(FixdateTest, UncutPartsAreEmptyAndGoToTheTrap) {
    const DateCase cases[] = {
        {"04.93", "1993-04-0"},   {"04-93", "1993-04-0"},  {"2/93", "1993-02-0"},
        {"19930415", "2015-0-0"}, {"", "200-0-0"},         {"   ", "200-0-0"},
        {"TODAY", "200Y-0-0"},
    };
    for (const auto& c : cases) {
        std::string date = c.Given;
        LastErrorCode = 0;
        LastErrorStage = 0;
        FIXDATE(date);
        EXPECT_EQ(date, c.Back) << '"' << c.Given << '"';
        EXPECT_EQ(LastErrorCode, ErrIllegalFunctionCall) << '"' << c.Given << '"';
        EXPECT_EQ(LastErrorStage, StageConvert);
    }
    for (int row = 1; row <= ScreenRows; ++row) EXPECT_EQ(ScreenRowText(row), std::string(80, ' '));
}

TEST_F(FixdateTest, GarbageNeverBreaksItAndIsBounded) {
    for (const char* given : {"-", "--", "---", "a-b-c", "////", "1993--", "-12-", "99-99-99", "1993-"}) {
        std::string date = given;
        FIXDATE(date);
        EXPECT_LE(date.size(), std::string(given).size() + 10) << given;
    }
}

// Any short text of date characters: no failure escapes, the result is
// the three parts and their two separators.
TEST_F(FixdateTest, AnyTextOfDateCharactersGivesABoundedResult) {
    const std::string alphabet = "0123456789/.,- :x";
    std::mt19937 random(93);
    for (int i = 0; i < 100000; ++i) {
        std::string date;
        int length = (int)(random() % 14);
        for (int k = 0; k < length; ++k) date += alphabet[random() % alphabet.size()];
        std::string given = date;
        FIXDATE(date);
        ASSERT_LE(date.size(), given.size() + 8) << '"' << given << '"';
    }
}

// The short cut for the forms a conversion passes gives what the full steps
// give: every MM/DD/YY and a spread of MM-DD-YYYY, all separators.
TEST_F(FixdateTest, CommonFormsGiveWhatTheFullStepsGive) {
    auto both = [](const std::string& given) {
        std::string fast = given, slow = given;
        FIXDATE(fast);
        SetFixdateFastPathForTests(false);
        FIXDATE(slow);
        SetFixdateFastPathForTests(true);
        ASSERT_EQ(fast, slow) << '"' << given << '"';
    };
    char text[16];
    for (int a = 0; a < 100; ++a)
        for (int b = 0; b < 100; ++b)
            for (int c = 0; c < 100; ++c) {
                std::snprintf(text, sizeof text, "%02d/%02d/%02d", a, b, c);
                both(text);
            }
    std::mt19937 random(5);
    const char seps[] = "/-.,";
    for (int i = 0; i < 200000; ++i) {
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", (int)(random() % 100), seps[random() % 4],
                      (int)(random() % 100), seps[random() % 4], (int)(random() % 10000));
        both(text);
        std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", (int)(random() % 100), seps[random() % 4],
                      (int)(random() % 100), seps[random() % 4], (int)(random() % 100));
        both(text);
    }
}

}  // namespace
