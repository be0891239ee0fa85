// The run's plan groups records by their file's name in any letter case:
// only the ASCII letters have one, at any place in a name of any length.
#include "store/runplanseam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/dosfold.h"

namespace {

struct RunPlanTest : ::testing::Test {
    void SetUp() override { RunPlanClear(); }
    void TearDown() override { RunPlanClear(); }
    uint32_t GroupOfName(const std::string& name) { return RunPlanGroup(RunPlanAddNamed(name, "r\r\n")); }
};

TEST_F(RunPlanTest, NamesShareAGroupExactlyWhenTheyDifferOnlyInASCIILetterCase) {
    struct Case {
        std::string A, B;
        bool Same;
    };
    const Case cases[] = {
        {"ABC.STK", "abc.stk", true},
        {"ABC.STK", "AbC.sTk", true},
        {"ABC.STK", "ABC.STK", true},
        {"ABC.STK", "ABD.STK", false},
        {"ABC.STK", "ABC.STK ", false},
        {"", "", true},
        {"A", "a", true},
        // Just outside the letters: no case.
        {"@[`{.STK", "`{@[.STK", false},
        {"@.STK", "`.STK", false},
        {"[.STK", "{.STK", false},
        {"Z.STK", "z.stk", true},
        // CP437's accented letters keep theirs.
        {"\x81.STK", "\x9A.STK", false},
        {"\xC1.STK", "\xE1.STK", false},
        // Long names, told apart or matched at every place.
        {"A_LONG_SYMBOL_NAME_OF_MANY_LETTERS.STK", "a_long_symbol_name_of_many_letters.stk", true},
        {"A_LONG_SYMBOL_NAME_OF_MANY_LETTERS.STK", "A_LONG_SYMBOL_NAME_OF_MANY_LETTERX.STK", false},
        {"ABCDEFGH", "abcdefgh", true},
        {"ABCDEFGHI", "abcdefgh", false},
        // A last ".STK" in any case, or none, or only part of one.
        {"ABC.STK", "ABC", false},
        {"ABC.STK", "ABC.ST", false},
        {"ABC.STK", "ABC.STKX", false},
        {"ABC.STK", "ABCSTK", false},
        {"ABC.STK", "ABC,STK", false},
        {".STK", ".stk", true},
        {".STK", "", false},
        {"ABCDEFGH.STK", "abcdefgh.Stk", true},
        {"ABCDEFGH.STK", "ABCDEFGH", false},
        {"ABC.STK.STK", "abc.stk.stk", true},
        {"ABC.STK.STK", "ABC.STK", false},
        // A name with a NUL in it is no file's name: it matches none.
        {std::string("AB\0C", 4), std::string("AB\0C", 4), false},
        {std::string("AB\0C", 4), "AB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A + " / " + c.B);
        RunPlanClear();
        EXPECT_EQ(GroupOfName(c.A) == GroupOfName(c.B), c.Same);
    }
}

TEST_F(RunPlanTest, EveryByteIsFoldedAsDosFoldDoesAtEveryPlace) {
    // Each byte value at each place of names one to three words long.
    for (size_t length = 1; length <= 24; ++length) {
        for (size_t place = 0; place < length; ++place) {
            RunPlanClear();
            for (int b = 1; b < 256; ++b) {
                std::string raised(length, 'Q'), asIs(length, 'Q');
                raised[place] = DosFold((char)b);
                asIs[place] = (char)b;
                ASSERT_EQ(GroupOfName(raised), GroupOfName(asIs)) << "length " << length << ", place " << place
                                                                  << ", byte " << b;
            }
            // A group for each byte as folded, and none more: a new name comes next.
            uint32_t groups = 0;
            for (int b = 1; b < 256; ++b) groups += (char)b == DosFold((char)b);
            EXPECT_EQ(GroupOfName(std::string(length, '#') + "#"), groups) << "length " << length;
        }
    }
}

TEST_F(RunPlanTest, ManyGroupsKeepTheirRecordsApart) {
    // Enough names to grow the table several times.
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(GroupOfName("S" + std::to_string(i) + ".STK"), (uint32_t)i);
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(GroupOfName("s" + std::to_string(i) + ".stk"), (uint32_t)i);
    // The same names without ".STK" are files of their own, grown in among them.
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(GroupOfName("s" + std::to_string(i)), (uint32_t)(5000 + i));
    EXPECT_EQ(RunPlanSize(), 15000u);
    // Each record's name as its group holds it: folded, without its ".STK".
    EXPECT_EQ(RunPlanFoldedName(5000 + 1234), "S1234");
    EXPECT_EQ(RunPlanFoldedName(10000 + 1234), "S1234");
}

// A record's text is kept with its length before it: a byte, or more for a
// long one; one longer than a block of texts has blocks of its own.
TEST_F(RunPlanTest, EveryRecordsTextComesBackWholeAndItsGroupsPendingOnesWithIt) {
    const size_t lengths[] = {2, 3, 254, 255, 256, 257, 65537, (1u << 20) - 1, 1u << 20, (1u << 20) + 3, 3u << 20, 2};
    std::vector<std::string> texts;
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string text(lengths[i] - 2, (char)('a' + i));
        texts.push_back(text + "\r\n");
        // Two files taking turns.
        EXPECT_EQ(RunPlanAddNamed(i % 2 ? "B.STK" : "A.STK", texts.back()), (uint32_t)i);
    }
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(RunPlanRecord((uint32_t)i), texts[i]) << i;
    // Each record done in turn: its group's pending ones are the others not done.
    for (size_t done = 0; done < texts.size(); ++done) {
        FileEndCounts held;
        RunPlanPending((uint32_t)done, held);
        size_t pending = 0;
        for (size_t i = done; i < texts.size(); i += 2) {
            ++pending;
            EXPECT_NE(FileEndCountsFind(held, std::string_view(texts[i]).substr(0, texts[i].size() - 2)), nullptr)
                << done << " " << i;
        }
        EXPECT_EQ(held.Entries.size(), pending) << done;
        EXPECT_EQ(RunPlanDone((uint32_t)done), done + 2 >= texts.size()) << done;
        EXPECT_FALSE(RunPlanDone((uint32_t)done)) << "done once";
    }
}

std::string WithoutLineEnd(std::string t) {
    if (!t.empty() && t.back() == '\n') t.pop_back();
    if (!t.empty() && t.back() == '\r') t.pop_back();
    return t;
}

// A record comes back byte for byte whatever its form, as a view taken when
// it was added that still holds after every other record is added; its
// group's pending texts are the same bytes without the line end.
TEST_F(RunPlanTest, EveryTextComesBackWholeThroughAViewThatHoldsUntilTheClear) {
    const std::vector<std::string> texts = {
        "\"2027-05-14\",1.500,1.250,1.375,100\r\n",  // the usual record
        "\"2027-05-14\",\r\n",                        // nothing between date and line end
        "\"2027-05-14\"," + std::string(127, '7') + "\r\n",
        "\"2027-05-14\",1.500\n",                     // LF alone
        "\"2027-05-14\",1.500",                       // no line end
        "\"2027-05-14\",1.500\r\r\n",                 // a CR before the line end
        "\"05/14/27\",1.500\r\n",                     // another date form
        "2027-05-14,1.500\r\n",                       // no quotes
        std::string("\"\0\0\0\0\0\0\0\0\0\0\",x\r\n", 16),  // any ten bytes between the quotes
        "",
        "\r\n",
        std::string(300, 'x') + "\r\n",  // past a length byte
        "\"2026-12-31\",9.000,8.000,8.500,1\r\n",
    };
    std::vector<std::string_view> views;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Each text a file of its own: its pending texts are its own alone.
        views.push_back(RunPlanRecord(RunPlanAddNamed("F" + std::to_string(i) + ".STK", texts[i])));
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(views[i], texts[i]);
        EXPECT_EQ(RunPlanRecord((uint32_t)i), texts[i]);
        FileEndCounts held;
        RunPlanPending((uint32_t)i, held);
        ASSERT_EQ(held.Entries.size(), 1u);
        EXPECT_NE(FileEndCountsFind(held, WithoutLineEnd(texts[i])), nullptr);
    }
    EXPECT_EQ(RunPlanSize(), texts.size());
}

// Views taken as each record is added hold over many blocks of texts.
TEST_F(RunPlanTest, ViewsHoldOverManyBlocksOfTexts) {
    std::vector<std::string> more;
    std::vector<std::string_view> moreViews;
    for (int i = 0; i < 70000; ++i) {
        char date[16];
        snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + i / 400, 1 + i / 31 % 12, 1 + i % 31);
        more.push_back("\"" + std::string(date) + "\"," + std::to_string(i) + "\r\n");
        moreViews.push_back(RunPlanRecord(RunPlanAddNamed("MANY.STK", more.back())));
    }
    for (size_t i = more.size(); i-- > 0;) ASSERT_EQ(moreViews[i], more[i]) << i;
    EXPECT_EQ(RunPlanSize(), more.size());
}

// The pending texts are looked for as whole lines of the file: the same
// text twice is one entry, and only a line that starts as one is looked up.
TEST_F(RunPlanTest, PendingTextsAreFoundAsWholeLinesAndEachTextOnce) {
    const std::string a = "\"2027-05-14\",1.500,1.250,1.375,100\r\n", b = "\"2027-05-15\",1.500,1.250,1.375,100\r\n";
    uint32_t first = RunPlanAddNamed("A.STK", a);
    RunPlanAddNamed("A.STK", a);
    RunPlanAddNamed("B.STK", b);
    FileEndCounts held;
    RunPlanPending(first, held);
    ASSERT_EQ(held.Entries.size(), 2u);
    FileEndCountsEntry* found = FileEndCountsFind(held, WithoutLineEnd(a));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(held.Entries[0].Twice + held.Entries[1].Twice, 1);
    EXPECT_FALSE(found->Twice);
    EXPECT_TRUE(FileEndCountsMayHold(held, WithoutLineEnd(a)));
    EXPECT_FALSE(FileEndCountsMayHold(held, WithoutLineEnd(b)));
    EXPECT_FALSE(FileEndCountsMayHold(held, "a note"));
    EXPECT_EQ(FileEndCountsFind(held, WithoutLineEnd(b)), nullptr);
    EXPECT_EQ(FileEndCountsFind(held, WithoutLineEnd(a).substr(1)), nullptr);
    EXPECT_EQ(FileEndCountsFind(held, a), nullptr) << "with its line end it is no line of a file";
}

TEST_F(RunPlanTest, EveryLineIsLookedUpWhenTheHeadsDoNotTellEnough) {
    struct Case {
        const char* Name;
        int Dates;          // texts of that many dates
        bool Undated;       // and one without a date
        bool AnyLine;
    };
    const Case cases[] = {
        {"eight dates", 8, false, false},
        {"nine dates", 9, false, true},
        {"a text without a date", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> texts;
        for (int i = 0; i < c.Dates; ++i) texts.push_back("\"2027-05-1" + std::to_string(i) + "\",1.500");
        if (c.Undated) texts.push_back("1.500,1.250");
        FileEndCounts held;
        for (const std::string& t : texts) FileEndCountsAdd(held, t);
        EXPECT_EQ(FileEndCountsMayHold(held, "\"1999-01-01\",1.500"), c.AnyLine);
        for (const std::string& t : texts) {
            EXPECT_TRUE(FileEndCountsMayHold(held, t)) << t;
            EXPECT_NE(FileEndCountsFind(held, t), nullptr) << t;
        }
    }
}

}  // namespace
