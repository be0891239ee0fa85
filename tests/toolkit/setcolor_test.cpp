/*
 * Checks how SETCOLOR fills the shared Palette for the exact word MONO, for near misses, and for
 * calls in a row, where nothing of the earlier mode may remain.
 */
#include <gtest/gtest.h>

#include "base/globals.h"
#include "base/globalsseam.h"
#include "toolkit/setcolor.h"

namespace {

struct SetcolorTest : ::testing::Test {
    void SetUp() override { ResetGlobals(); }
};

TEST_F(SetcolorTest, MonoGivesFifteenForAllButZero) {
    SETCOLOR("MONO");
    EXPECT_EQ(Palette[0], 0);
    for (int i = 1; i < 32; ++i) EXPECT_EQ(Palette[i], 15) << "entry " << i;
}

// Only the exact upper-case word is monochrome; all 32 entries are the identity
// otherwise, the last one included.
TEST_F(SetcolorTest, AnyOtherModeGivesTheIdentity) {
    for (const char* mode : {"COLOR", "mono", " MONO", "MONO ", "Mono", ""}) {
        // No mode stores -1, so an entry that SETCOLOR skipped would show up instead of passing on
        // an old value.
        for (auto& p : Palette) p = -1;
        SETCOLOR(mode);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(Palette[i], i) << "mode '" << mode << "' entry " << i;
    }
}

TEST_F(SetcolorTest, TheLastCallDecides) {
    SETCOLOR("MONO");
    SETCOLOR("COLOR");
    EXPECT_EQ(Palette[5], 5);
    EXPECT_EQ(Palette[31], 31);
    SETCOLOR("MONO");
    EXPECT_EQ(Palette[5], 15);
}

}  // namespace
