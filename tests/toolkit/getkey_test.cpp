#include <gtest/gtest.h>

#include "console/keys.h"
#include "console/keyseam.h"
#include "console/signals.h"
#include "console/signalsseam.h"
#include "support/keys.h"
#include "toolkit/getkey.h"

namespace {

struct GetkeyTest : ::testing::Test {
    void SetUp() override { Keys = KeyState{}; }
    void TearDown() override { Keys = KeyState{}; }
};

struct KeyCase {
    std::string Code;  // as the keyboard gives it: 1 char, or char 0 + scan code
    std::string Text;
    int16_t Length;
};


TEST_F(GetkeyTest, TranslatesEveryKindOfKey) {
    const KeyCase cases[] = {
        {"a", "a", 1},
        {"K", "K", 1},           // typed upper case stays
        {";", ";", 1},           // not F1: only extended keys are named
        {"\r", "\r", 1},
        {"\b", "\b", 1},
        {"\t", "\t", 1},
        {Ext(59), "F1", 2},
        {Ext(60), "F2", 2},
        {Ext(61), "F3", 2},
        {Ext(62), "F4", 2},
        {Ext(63), "F5", 2},
        {Ext(64), "F6", 2},
        {Ext(65), "F7", 2},
        {Ext(66), "F8", 2},
        {Ext(67), "F9", 2},
        {Ext(68), "F10", 2},
        {Ext(19), "@R", 2},
        {Ext(75), "K", 2},       // Left arrow
        {Ext(77), "M", 2},       // Right arrow
        {Ext(72), "H", 2},       // Up arrow
        {Ext(80), "P", 2},       // Down arrow
        {Ext(71), "G", 2},       // Home
        {Ext(79), "O", 2},       // End
        {Ext(82), "R", 2},       // Insert
        {Ext(83), "S", 2},       // Delete
        {Ext(84), "T", 2},       // Shift+F1
        {Ext(27), "\x1b", 2},    // looks like Escape, but comes with length 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("expected " + c.Text);
        PushKey(c.Code);
        int16_t PollLimit = 0, KeyLength = 9;
        std::string KeyText = "left over";
        GETKEY(PollLimit, KeyText, KeyLength);
        EXPECT_EQ(KeyText, c.Text);
        EXPECT_EQ(KeyLength, c.Length);
        EXPECT_TRUE(Keys.Queue.empty());
    }
}

TEST_F(GetkeyTest, EscapeLeavesKeyLengthAlone) {
    PushKey("\x1b");
    int16_t PollLimit = 0, KeyLength = 7;
    std::string KeyText = "x";
    GETKEY(PollLimit, KeyText, KeyLength);
    EXPECT_EQ(KeyText, "\x1b");
    EXPECT_EQ(KeyLength, 7);
}

TEST_F(GetkeyTest, PollsUntilAKeyComes) {
    // An empty poll answer stands for "no key yet".
    for (const char* k : {"", "", "", "q", "r"}) PushKey(k);
    int16_t PollLimit = 0, KeyLength = 0;
    std::string KeyText;
    GETKEY(PollLimit, KeyText, KeyLength);
    EXPECT_EQ(KeyText, "q");
    EXPECT_EQ(KeyLength, 1);
    ASSERT_EQ(Keys.Queue.size(), 1u);
    EXPECT_EQ(Keys.Queue.front(), "r");
}

TEST_F(GetkeyTest, LimitedPollGivesUpWithNothing) {
    for (const char* k : {"", "", "q"}) PushKey(k);
    int16_t PollLimit = 2, KeyLength = 5;
    std::string KeyText = "x";
    GETKEY(PollLimit, KeyText, KeyLength);
    EXPECT_EQ(KeyText, "");
    EXPECT_EQ(KeyLength, 5);
    EXPECT_EQ(PollLimit, 2);
    ASSERT_EQ(Keys.Queue.size(), 1u);
    EXPECT_EQ(Keys.Queue.front(), "q");
}

// A stop asked for (Ctrl+C, a signal) ends the wait at once; a key waiting
// with it is not taken, and the caller looks at the stop.
TEST_F(GetkeyTest, AStopEndsTheWaitWithNothingAndLeavesTheKey) {
    PushKey("q");
    StopByKey();
    int16_t PollLimit = 0, KeyLength = 4;
    std::string KeyText = "x";
    GETKEY(PollLimit, KeyText, KeyLength);
    ForgetStopForTests();
    EXPECT_EQ(KeyText, "");
    EXPECT_EQ(KeyLength, 4);
    ASSERT_EQ(Keys.Queue.size(), 1u);
    EXPECT_EQ(Keys.Queue.front(), "q");
}

TEST_F(GetkeyTest, NoMoreInputReadsAsEscape) {
    int16_t PollLimit = 0, KeyLength = 3;
    std::string KeyText;
    GETKEY(PollLimit, KeyText, KeyLength);
    EXPECT_EQ(KeyText, "\x1b");
    EXPECT_EQ(KeyLength, 3);
}

}  // namespace
