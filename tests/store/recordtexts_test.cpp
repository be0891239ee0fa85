// A record's text comes back byte for byte whatever its form, kept with its
// date apart or as it is.
#include "store/recordtexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/fileend.h"

namespace {

struct RecordTextsTest : ::testing::Test {
    void SetUp() override { RecordTextsClear(); }
    void TearDown() override { RecordTextsClear(); }
};

std::string WithoutLineEnd(std::string t) {
    if (!t.empty() && t.back() == '\n') t.pop_back();
    if (!t.empty() && t.back() == '\r') t.pop_back();
    return t;
}

TEST_F(RecordTextsTest, EveryTextComesBackWhole) {
    const std::string body(126, '7');
    const std::vector<std::string> texts = {
        "\"2027-05-14\",1.500,1.250,1.375,100\r\n",  // the usual record
        "\"2027-05-14\",\r\n",                        // nothing between date and line end
        "\"2027-05-14\"," + body + "\r\n",            // the longest body kept apart
        "\"2027-05-14\"," + body + "7\r\n",           // one longer: kept as it is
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
    std::vector<uint32_t> at;
    for (const std::string& t : texts) at.push_back(RecordTextPut(t));
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RecordTextAt(at[i]), texts[i]);
        RecordTextParts p = RecordTextPartsAt(at[i]);
        EXPECT_EQ(std::string(p.Head) + std::string(p.Body), WithoutLineEnd(texts[i]));
    }
    // Two views held at once.
    std::string_view a = RecordTextAt(at[0]), b = RecordTextAt(at[13]);
    EXPECT_EQ(a, texts[0]);
    EXPECT_EQ(b, texts[13]);
}

TEST_F(RecordTextsTest, ManyDatesAndMoreThanCanBeNumbered) {
    // 70,000 dates: past the recent ones, past a block of heads, past the
    // numbers there are; each text still whole, in any order asked.
    std::vector<std::string> texts;
    std::vector<uint32_t> at;
    for (int i = 0; i < 70000; ++i) {
        char date[16];
        snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + i / 400, 1 + i / 31 % 12, 1 + i % 31);
        texts.push_back("\"" + std::string(date) + "\"," + std::to_string(i) + "\r\n");
        at.push_back(RecordTextPut(texts.back()));
        if (i % 7 == 0) {  // a date seen before
            texts.push_back(texts[i / 2]);
            at.push_back(RecordTextPut(texts.back()));
        }
    }
    for (size_t i = texts.size(); i-- > 0;) ASSERT_EQ(RecordTextAt(at[i]), texts[i]) << i;
}

TEST_F(RecordTextsTest, AHeldTextKeptInPartsIsFoundAsAWholeLine) {
    const std::string a = "\"2027-05-14\",1.500,1.250,1.375,100\r\n", b = "\"2027-05-15\",1.500,1.250,1.375,100\r\n";
    uint32_t at = RecordTextPut(a);
    RecordTextPut(b);
    RecordTextParts p = RecordTextPartsAt(at);
    ASSERT_EQ(p.Head.size(), 13u);
    FileEndCounts held;
    FileEndCountsAddParts(held, p.Head, p.Body);
    const std::string whole = WithoutLineEnd(a);  // kept: the counts point at it
    FileEndCountsAdd(held, whole);                // the same text whole: counted as one
    FileEndCountsEntry* found = FileEndCountsFind(held, WithoutLineEnd(a));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &held.Entries[0]);
    EXPECT_TRUE(held.Entries[1].Twice);
    // Only a line that starts as one of the texts is looked up.
    EXPECT_TRUE(FileEndCountsMayHold(held, WithoutLineEnd(a)));
    EXPECT_FALSE(FileEndCountsMayHold(held, WithoutLineEnd(b)));
    EXPECT_FALSE(FileEndCountsMayHold(held, "a note"));
    EXPECT_EQ(FileEndCountsFind(held, WithoutLineEnd(b)), nullptr);
    EXPECT_EQ(FileEndCountsFind(held, WithoutLineEnd(a).substr(1)), nullptr);
}

TEST_F(RecordTextsTest, EveryLineIsLookedUpWhenTheHeadsDoNotTellEnough) {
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
