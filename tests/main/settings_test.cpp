/*
 * Writes small settings files into a fresh temporary directory, reads them with ReadSettingsFile
 * and compares the globals it fills: data path, beep ticks and display mode. The globals and the
 * screen are reset before each test, so a value left by an earlier case cannot make a later one
 * pass. Two further tests cover a line far over the length limit and a file that does not exist,
 * where the outcome is read from the error globals instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/screen.h"
#include "main/startup.h"
#include "support/temp_dir.h"

namespace {

struct SettingsCase {
    std::string content;
    std::string dataPath;
    int beepTicks;
    std::string displayMode;
};
// The case's name in the test's name: its settings text, line ends shown.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    // Plain char may be signed, so the casts keep bytes above 126 from turning negative; a tab is
    // shown as <9>.
    for (char ch : c.content) {
        if (ch == '\r') *os << "<CR>";
        else if (ch == '\n') *os << "<LF>";
        else if ((unsigned char)ch < 32 || (unsigned char)ch > 126) *os << '<' << (int)(unsigned char)ch << '>';
        else *os << ch;
    }
}

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {
protected:
    std::string dir;
    void SetUp() override {
        ResetGlobals();
        ResetScreen();
        dir = support::MakeTempDir("def");
    }
    void TearDown() override { support::RemoveTree(dir); }
    std::string Write(const std::string& content) {
        // The stream is a temporary that closes at the end of its statement, so the file is
        // complete on disk before the path is returned.
        std::string path = dir + "/KVELDRIN.DEF";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST_P(SettingsTest, ReadsTheSevenFields) {
    const SettingsCase& c = GetParam();
    ASSERT_TRUE(ReadSettingsFile(Write(c.content)));
    EXPECT_EQ(DataPath, c.dataPath);
    EXPECT_EQ(BeepTicks, c.beepTicks);
    EXPECT_EQ(DisplayMode, c.displayMode);
}

// 1.6 rounds to 2 ticks. 40000 leaves the ticks at 0 and the mode empty, while ABC counts as 0 and
// the mode is still read. A comma inside quotes belongs to its field, and an unclosed quote takes
// the rest of the line.
INSTANTIATE_TEST_SUITE_P(Fields, SettingsTest, ::testing::Values(
    SettingsCase{"C:\\DATA,2,A,B,C,D,MONO\r\n", "C:\\DATA", 2, "MONO"},
    SettingsCase{"C:\\DATA\r\n2\r\nA\r\nB\r\nC\r\nD\r\nMONO\r\n", "C:\\DATA", 2, "MONO"},
    SettingsCase{"C:\\DATA\r\n", "C:\\DATA", 0, ""},
    SettingsCase{"\"C:\\MY, DATA\" , 3 ,A,B,C,D,COLOR,MORE,FIELDS\n", "C:\\MY, DATA", 3, "COLOR"},
    SettingsCase{"  D:\\X  ,  1.6,,,,,  mono\n", "D:\\X", 2, "mono"},
    SettingsCase{"DATA,40000,A,B,C,D,MONO\n", "DATA", 0, ""},
    SettingsCase{"DATA,-5,A,B,C,D,MONO", "DATA", -5, "MONO"},
    SettingsCase{"DATA,ABC,A,B,C,D,MONO", "DATA", 0, "MONO"},
    SettingsCase{"DATA,1,A,B,C,D", "DATA", 1, ""},
    SettingsCase{"\"unterminated,2,A,B,C,D,MONO\n", "unterminated,2,A,B,C,D,MONO", 0, ""},
    SettingsCase{"DATA\n\n\n  \n1\nA\nB\nC\nD\nMONO\n", "DATA", 1, "MONO"},
    SettingsCase{"", "", 0, ""}));

// A line keeps its first 4096 bytes, so a huge field cannot take unbounded
// memory: the data path is the cut line's first field.
TEST_F(SettingsTest, HugeFieldsStayBounded) {
    std::string big(1 << 20, 'x');
    ASSERT_TRUE(ReadSettingsFile(Write(big + "," + big + "\n1,A,B,C,D,MONO\n")));
    EXPECT_EQ(DataPath, std::string(4096, 'x'));
}

TEST_F(SettingsTest, MissingFileIsReportedUnderTheCurrentMark) {
    ErrorStage = StageMain;
    EXPECT_FALSE(ReadSettingsFile(dir + "/NOFILE.DEF"));
    EXPECT_EQ(LastErrorCode, ErrFileNotFound);
    EXPECT_EQ(LastErrorStage, StageMain);
}

}  // namespace
