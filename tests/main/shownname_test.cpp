/*
 * Checks that ShownName fits a name into a width by keeping both its ends around three dots, with
 * names that fit already and widths too small for dots.
 */
#include <gtest/gtest.h>

#include "main/shownname.h"

namespace {

struct NameCase {
    std::string Name;
    size_t Width;
    std::string Shown;
};

TEST(ShownName, KeepsBothEndsOfALongName) {
    const NameCase cases[] = {
        {"C:\\DATA\\Q.TXT", 80, "C:\\DATA\\Q.TXT"},
        {"ABCDEFGHIJ", 10, "ABCDEFGHIJ"},
        {"ABCDEFGHIJK", 10, "ABC...HIJK"},  // the end gets the longer half
        {"ABCDEFGHIJKL", 9, "ABC...JKL"},
        {"ABCDEF", 3, "DEF"},
        {"ABCDEF", 0, ""},
        {std::string(100000, 'Q') + "END", 80, std::string(38, 'Q') + "..." + std::string(36, 'Q') + "END"},
    };
    for (const NameCase& c : cases) {
        std::string shown = ShownName(c.Name, c.Width);
        // Only 20 characters of the name are printed, so a failure of the 100003-character case
        // stays readable.
        EXPECT_EQ(shown, c.Shown) << c.Name.substr(0, 20) << " " << c.Width;
        EXPECT_LE(shown.size(), c.Width);
    }
}

}  // namespace
