#include "base/dosfold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only a to z change; the bytes beside them and every byte above 127
// (CP437's own letters among them) stay as they are.
TEST(DosFold, RaisesTheAsciiLettersOnly) {
    for (int b = 0; b < 256; ++b) {
        char c = (char)b;
        char want = b >= 'a' && b <= 'z' ? (char)(b - 32) : c;
        EXPECT_EQ(DosFold(c), want) << b;
    }
    EXPECT_EQ(DosFoldText(std::string("kveldrin.exe /f\x81\x84@[`{")),
              std::string("KVELDRIN.EXE /F\x81\x84@[`{"));
    EXPECT_EQ(DosFoldText(""), "");
}

}  // namespace
