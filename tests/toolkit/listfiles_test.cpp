/*
 * Runs ListFiles against a scratch directory that stands in for drive D: and reads the result back
 * from the screen. Each test writes files, places the cursor, lists a pattern, then checks row
 * text and where the cursor ended. Screen, globals and the drive variable are shared by the whole
 * process, so the fixture sets them up anew before each test.
 */
#include "toolkit/listfiles.h"

#include <gtest/gtest.h>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "support/child.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

struct ListFilesTest : ::testing::Test {
    support::ScratchDir T{"dos", true};  // in the build tree: some tests run programs from it
    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        ASSERT_FALSE(T.Path.empty());
        setenv("RAVLET_DRIVE_D", T.Path.c_str(), 1);
    }
    void TearDown() override { unsetenv("RAVLET_DRIVE_D"); }
    // The text of a row from a column, trailing blanks removed.
    static std::string RowFrom(int row, int col) {
        std::string s = ScreenRowText(row).substr(col - 1);
        // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole string is
        // erased.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

TEST_F(ListFilesTest, NamesInColumnsOfSixteen) {
    for (const char* n : {"F1.TXT", "f2.txt", "F3.TXT", "F4.TXT", "F5.TXT", "F6.TXT", "F7.TXT", "NOTE.DOC"})
        WriteFile(T / ("DATA/" + std::string(n)), "");
    Locate(11, 3);
    // Ends row 11, so the listing starts at row 12, column 1.
    PutLine("");
    ListFiles("D:\\DATA\\*.TXT");
    EXPECT_EQ(RowFrom(12, 1), "F1.TXT          f2.txt          F3.TXT          F4.TXT          F5.TXT");
    EXPECT_EQ(RowFrom(13, 1), "F6.TXT          F7.TXT");
    EXPECT_EQ(CursorRow(), 14);
    EXPECT_EQ(CursorCol(), 1);
    EXPECT_EQ(LastErrorCode, 0);
}

// Five columns of 16 fill all 80, so the cursor has already wrapped to column 1 and ListFiles must
// not add a line end, which would leave a blank row.
TEST_F(ListFilesTest, AFullRowEndsOnTheNextRow) {
    for (const char* n : {"A", "B", "C", "D", "E"}) WriteFile(T / n, "");
    Locate(5, 1);
    ListFiles("D:\\*.*");
    EXPECT_EQ(RowFrom(5, 1), "A               B               C               D               E");
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(CursorCol(), 1);
    EXPECT_EQ(RowFrom(6, 1), "");
}

TEST_F(ListFilesTest, LongNamesTakeMoreColumnsAndStartMidRowOnAColumn) {
    WriteFile(T / "SHORT.TXT", "");
    WriteFile(T / "A_RATHER_LONG_NAME.TXT", "");  // 22 characters: two columns
    WriteFile(T / (std::string(90, 'Z') + ".TXT"), "");  // longer than a row: cut
    // From column 5 the next column start is 17; the long name takes 17 to 48 and SHORT.TXT starts
    // at 49. The cut name needs a full row, so it moves to row 4.
    Locate(3, 5);
    ListFiles("D:*.TXT");
    EXPECT_EQ(RowFrom(3, 1), "                A_RATHER_LONG_NAME.TXT          SHORT.TXT");
    EXPECT_EQ(RowFrom(4, 1), std::string(79, 'Z'));
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(ListFilesTest, NothingListedSaysWhyAndIsRecorded) {
    WriteFile(T / "ONE.TXT", "");
    struct Case {
        const char* Pattern;
        int Code;
        const char* Said;
    };
    const Case cases[] = {
        {"D:\\*.STK", ErrFileNotFound, "No file matches D:\\*.STK."},
        {"D:\\NODIR\\*.*", ErrPathNotFound, "Nothing to list in D:\\NODIR\\*.*: path not found."},
        {"Q:\\*.*", ErrDeviceUnavailable,
         "Nothing to list in Q:\\*.*: drive Q: not mapped: set RAVLET_DRIVE_Q, or RAVLET_LAUNCHER=dosbox for "
         "DOSBox's mount."},
    };
    unsetenv("RAVLET_DRIVE_Q");
    for (const Case& c : cases) {
        ResetScreen();
        // Cleared so that a code left by the previous case cannot pass for this one.
        LastErrorCode = 0;
        ErrorStage = StagePrompt;
        Locate(12, 1);
        ListFiles(c.Pattern);
        EXPECT_EQ(LastErrorCode, c.Code) << c.Pattern;
        EXPECT_EQ(LastErrorStage, StagePrompt);
        // The drive Q: message is longer than 80 characters and wraps inside a word, so joining
        // the trimmed rows loses no blank.
        std::string said = RowFrom(12, 1) + RowFrom(13, 1);
        EXPECT_EQ(said, c.Said) << c.Pattern;
        for (int r = 14; r <= ScreenRows; ++r) EXPECT_EQ(RowFrom(r, 1), "") << c.Pattern << " row " << r;
        EXPECT_EQ(CursorCol(), 1);
    }
}

}  // namespace
