/*
 * Checks the line OpenFailedText builds from a file name and an error code, and the start column
 * it hands back through its last argument. The first test compares exact lines at the lengths
 * where padding, shortening or the column changes; the second tries many lengths and codes and
 * checks only the limits and that the reason is whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/errtrap.h"
#include "main/failtext.h"

namespace {

// A running alphabet instead of one repeated letter, so a shortened name shows which characters
// were kept from each end.
std::string Letters(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (char)('A' + i % 26);
    return s;
}

struct FailCase {
    const char* What;
    std::string Name;
    int Code;
    std::string Line;
    int Col;
};

// The window's interior runs from column 10 to 70; the line must end by 70.
TEST(OpenFailedText, KeepsTheLineInsideTheWindow) {
    const std::string tail = Letters(40).substr(40 - 13);
    // Columns 27 to 70 hold 44 characters. "File " takes 5 and " not found!" 11, leaving 28 for
    // the name; a longer one becomes 12 letters, three dots and the last 13. A longer reason moves
    // the start left, at most to column 11, where 60 characters fit: 5 + 18 for the name + 37 for
    // the reason.
    const FailCase cases[] = {
        {"a short name, as it stands", "C:\\DATA\\QUOTES.TXT", ErrFileNotFound,
         "File C:\\DATA\\QUOTES.TXT not found!     ", 27},
        {"23 characters, all five blanks", Letters(23), ErrFileNotFound, "File " + Letters(23) + " not found!     ", 27},
        {"24 characters, four blanks up to the frame", Letters(24), ErrFileNotFound,
         "File " + Letters(24) + " not found!    ", 27},
        {"28 characters fill the line", Letters(28), ErrFileNotFound, "File " + Letters(28) + " not found!", 27},
        {"29 characters: the two ends", Letters(29), ErrFileNotFound,
         "File " + Letters(12) + "..." + Letters(29).substr(16) + " not found!", 27},
        {"40 characters: the two ends", Letters(40), ErrFileNotFound,
         "File " + Letters(12) + "..." + tail + " not found!", 27},
        {"another reason that fits", "DATA\\SUB", ErrPathFileAccess, "File DATA\\SUB cannot be opened: not a file! ", 27},
        {"a long reason moves the line left", Letters(30), ErrPermissionDenied,
         "File " + Letters(7) + "..." + Letters(30).substr(22) + " cannot be opened: permission denied!", 11},
        {"a short name with a long reason moves left as far as it needs", "DATA\\Q.TXT", ErrPermissionDenied,
         "File DATA\\Q.TXT cannot be opened: permission denied!", 19},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Starts outside the allowed range, so a column that is never set fails the check.
        int col = 0;
        std::string line = OpenFailedText(c.Name, c.Code, col);
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(col, c.Col);
        EXPECT_LE(col + (int)line.size() - 1, 70);
        EXPECT_GE(col, 11);
    }
}

TEST(OpenFailedText, AnyNameAndReasonStayInsideTheWindow) {
    for (size_t n : {0u, 1u, 20u, 44u, 45u, 60u, 100u, 300u, 100000u})
        for (int code : {ErrFileNotFound, ErrPathNotFound, ErrPermissionDenied, ErrDeviceIO, ErrDeviceUnavailable,
                         ErrBadFileName, 12345}) {
            int col = 0;
            std::string line = OpenFailedText(std::string(n, 'Q'), code, col);
            EXPECT_GE(col, 11) << n << " " << code;
            EXPECT_LE(col + (int)line.size() - 1, 70) << n << " " << code;
            EXPECT_EQ(line.rfind("File ", 0), 0u);
            // Only the name may be shortened; the reason has to appear complete even beside a name
            // of 100000 characters.
            EXPECT_NE(line.find(code == ErrFileNotFound ? " not found!" : ErrorText(code) + "!"), std::string::npos)
                << line;
        }
}

}  // namespace
