// The entry sequence on its own: options into the settings, the settings
// file or its defaults, the colour table and the cleared screen.
#include "main/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/datetext.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "console/view.h"
#include "console/viewseam.h"
#include "main/cmdline.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

// StartUp looks for KVELDRIN.DEF by its bare name, so each test runs inside its own scratch
// directory, where the file exists only if the test writes it.
struct StartupTest : ::testing::Test {
    std::string OldDir;
    support::ScratchDir Dir{"startup"};
    RunOutcome Outcome;

    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        OldDir = cwd;
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
    }
    // The working directory, the view's mono setting and the command line outlast a test, so they
    // are put back here for whatever runs next in the same process.
    void TearDown() override {
        EXPECT_EQ(chdir(OldDir.c_str()), 0);
        ViewShowMono(false);
        SetCommandLine(0, nullptr);
    }
    // The words are taken by value so that data() gives the writable pointers argv needs. Both end
    // with this function, before StartUp runs, so the helper relies on SetCommandLine keeping the
    // text itself.
    static void CommandLine(std::vector<std::string> words) {
        std::vector<char*> argv{const_cast<char*>("ravlet")};
        for (std::string& w : words) argv.push_back(w.data());
        SetCommandLine((int)argv.size(), argv.data());
    }
    static std::string Row(int row) {
        std::string text;
        for (int col = 1; col <= ScreenCols; ++col) text += (char)CellAt(row, col).Char;
        return text;
    }
};

TEST_F(StartupTest, SettingsFileOptionsAndPaletteTogether) {
    WriteFile(Dir / "KVELDRIN.DEF", "C:\\KV\\DATA,3,A,B,C,D,MONO\r\n");
    // Lower-case options work and the file name comes out in capitals. "/ne" turns EchoCapture
    // from its default of -1 to 0.
    CommandLine({"/fquotes.txt", "/ne", "/$", "/X2.5"});
    StartUp(Outcome);
    EXPECT_EQ(SelectedFile, "QUOTES.TXT");
    EXPECT_EQ(EchoCapture, 0);
    EXPECT_TRUE(RunChartOnExit);
    EXPECT_FLOAT_EQ(VolumeFactor, 2.5f);
    EXPECT_FALSE(Finished);
    EXPECT_EQ(DataPath, "C:\\KV\\DATA\\");  // the trailing backslash added
    EXPECT_EQ(BeepTicks, 3);
    EXPECT_EQ(DisplayMode, "MONO");
    EXPECT_TRUE(ViewMono());
    EXPECT_EQ(Palette[3], 15);  // monochrome: every colour but black is white
    EXPECT_EQ(LastErrorCode, 0);
    // Cleared in the start colours, cursor home.
    EXPECT_EQ(CellAt(1, 1).Bg, Palette[3]);
    // The last cell of the 25 by 80 screen, so the clearing has to reach the far corner and not
    // just the first cell.
    EXPECT_EQ(CellAt(25, 80).Fg, Palette[15]);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(StartupTest, MissingSettingsFileGivesTheDefaultsAndSaysSo) {
    // No settings file is written here. StartUp still finishes with usable defaults, and the
    // failed open stays readable in the error globals.
    CommandLine({});
    StartUp(Outcome);
    EXPECT_EQ(DataPath, "");
    EXPECT_EQ(BeepTicks, 1);
    EXPECT_EQ(DisplayMode, "COLOR");
    EXPECT_FALSE(ViewMono());
    EXPECT_EQ(Palette[3], 3);
    EXPECT_EQ(EchoCapture, -1);
    EXPECT_FALSE(RunChartOnExit);
    EXPECT_FLOAT_EQ(VolumeFactor, 1);
    EXPECT_EQ(LastErrorCode, ErrFileNotFound);
    EXPECT_EQ(LastErrorStage, StageMain);
    EXPECT_EQ(TrapFileName, "KVELDRIN.DEF");
    // The screen is cleared after the note, as the start screen is drawn.
    EXPECT_EQ(Row(15).find("File KVELDRIN.DEF not found!"), std::string::npos);
}

TEST_F(StartupTest, ADataPathThatEndsInABackslashOrIsOneCharacterIsKept) {
    // Both are edges of the backslash rule: "D:\X\" already ends in one and "A" is too short to
    // get one, while "C:\KV\DATA" in the test above gains one.
    for (const char* path : {"D:\\X\\", "A"}) {
        // Each round starts from reset globals, so the second path cannot pass or fail on values
        // left by the first.
        ResetGlobals();
        WriteFile(Dir / "KVELDRIN.DEF", std::string(path) + ",0,A,B,C,D,COLOR\r\n");
        CommandLine({});
        StartUp(Outcome);
        EXPECT_EQ(DataPath, path);
    }
}

}  // namespace
