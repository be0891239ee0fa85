/*
 * Paints a start screen into the in-memory screen, calls CompletionScreen and reads back cells,
 * error globals and files to see what it did. SetUp gives each test a fresh screen and globals
 * plus a temporary directory that is both the current directory and the whole PATH, so whether
 * KVELDRIN.EXE can be found depends on the test alone. StartScreen has to run before
 * CompletionScreen where a test checks what is cleared and what stays. A successful start replaces
 * the process, so that case runs in a forked child.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "main/complete.h"
#include "main/drawhead.h"
#include "support/temp_dir.h"
#include "toolkit/setcolor.h"

namespace {

const std::string Shade(38, '\xB1');
// Banner rows are 57 characters: 19 blanks and 38 visible cells, the middle row's 34 letters plus
// a shade and a blank at either end. Tests add 23 blanks to reach the 80 columns of a screen row.
const std::string Banner3 = std::string(19, ' ') + Shade;
const std::string Banner4 = std::string(19, ' ') + "\xB1 KvelDriN data conversion completed \xB1";

struct CompleteTest : ::testing::Test {
    std::filesystem::path OldDir, Dir;
    std::string OldPath;
    bool HadPath = false;
    RunOutcome Outcome;

    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        SETCOLOR("COLOR");
        // An empty directory of our own: no charting program in it.
        OldDir = std::filesystem::current_path();
        Dir = support::MakeExecDir("complete");
        std::filesystem::current_path(Dir);
        // The charting program is also looked for along PATH: only our
        // directory there.
        const char* path = getenv("PATH");
        // Copied before setenv, which may invalidate the pointer from getenv. HadPath keeps an
        // unset PATH apart from an empty one, so that TearDown can restore either.
        HadPath = path != nullptr;
        if (HadPath) OldPath = path;
        setenv("PATH", Dir.c_str(), 1);
    }
    void TearDown() override {
        if (HadPath)
            setenv("PATH", OldPath.c_str(), 1);
        else
            unsetenv("PATH");
        // Leave the directory before its tree is removed, so the process does not stay in a
        // deleted one.
        std::filesystem::current_path(OldDir);
        support::RemoveTree(Dir.string());
    }

    // The start screen as the prompt loop leaves it: introduction text in
    // rows 9 to 12 and the header panel above, then the loop test's colours.
    static void StartScreen() {
        SetColor(15, 3);
        for (int row = 9; row <= 12; ++row) {
            Locate(row, 1);
            PutLine("intro line " + std::to_string(row));
        }
        DataPath = "C:\\DATA\\";
        HeaderTitle = "Current path = " + DataPath;
        StatusText = "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > ";
        DRAWHEAD();
        SetColor(Palette[15], Palette[3]);
    }
};

TEST_F(CompleteTest, BannerReplacesTheHeaderAndTheRestStays) {
    StartScreen();
    const std::string row7 = ScreenRowText(7);
    // A stage other than the expected one, so the StageMain check below cannot pass on a leftover
    // value.
    ErrorStage = StagePrompt;
    CompletionScreen(Outcome);

    EXPECT_EQ(ErrorStage, StageMain);
    EXPECT_EQ(TrapFileName, "KVELDRIN.EXE");
    // Together with the banner in rows 3 to 5, these rows show that the header panel is wiped from
    // row 1 to row 6.
    for (int row : {1, 2, 6}) {
        EXPECT_EQ(ScreenRowText(row), std::string(80, ' ')) << row;
        EXPECT_EQ(CellAt(row, 40).Bg, 3) << row;
    }
    const std::string b[] = {Banner3, Banner4, Banner3};
    for (int row = 3; row <= 5; ++row) {
        ASSERT_EQ(b[row - 3].size(), 57u);
        EXPECT_EQ(ScreenRowText(row), b[row - 3] + std::string(23, ' ')) << row;
        EXPECT_EQ(CellAt(row, 20).Fg, 15);
        EXPECT_EQ(CellAt(row, 20).Bg, 3);
    }
    // The last row of the panel's shadow and the introduction stay.
    EXPECT_EQ(ScreenRowText(7), row7);
    // Background 0 is the black of the shadow, so the row was really drawn and not just blank in
    // both readings.
    EXPECT_EQ(CellAt(7, 10).Bg, 0);
    for (int row = 9; row <= 12; ++row) {
        const std::string intro = "intro line " + std::to_string(row);
        EXPECT_EQ(ScreenRowText(row), intro + std::string(80 - intro.size(), ' ')) << row;
    }
    // Back to the whole screen; nothing on row 15.
    EXPECT_EQ(Screen.WinTop, 1);
    EXPECT_EQ(Screen.WinBottom, 25);
    EXPECT_EQ(ScreenRowText(15), std::string(80, ' '));
    EXPECT_EQ(LastErrorCode, 0);
}

TEST_F(CompleteTest, MissingChartingProgramShowsTheBlinkingLine) {
    StartScreen();
    // With this set and no such file in the directory or on PATH, the start fails and
    // CompletionScreen returns here, so no fork is needed.
    RunChartOnExit = true;
    CompletionScreen(Outcome);
    EXPECT_EQ(LastErrorCode, ErrFileNotFound);
    EXPECT_EQ(LastErrorStage, StageMain);
    const std::string line = "File KVELDRIN.EXE not found!";
    // Row text counts from 0 and CellAt from 1: offset 24 is column 25, and the 28 characters end
    // in column 52.
    EXPECT_EQ(ScreenRowText(15).substr(24, line.size()), line);
    EXPECT_EQ(CellAt(15, 24).Char, ' ');
    for (int col = 25; col < 25 + (int)line.size(); ++col) {
        EXPECT_TRUE(CellAt(15, col).Blink) << col;
        EXPECT_EQ(CellAt(15, col).Fg, 4) << col;
        EXPECT_EQ(CellAt(15, col).Bg, 3) << col;
    }
    // The blinking red is for that line only; later output gets plain colour 7.
    EXPECT_EQ(Screen.Fg, 7);
    EXPECT_FALSE(Screen.Blink);
    EXPECT_EQ(ScreenRowText(4), Banner4 + std::string(23, ' '));
}

// A stand-in charting program that leaves a mark when it runs.
void WriteChartingProgram(const std::filesystem::path& dir) {
    const auto exe = dir / "KVELDRIN.EXE";
    // The unnamed stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run. Its mark goes to the current directory, which the
    // child inherits from the test.
    std::ofstream(exe) << "#!/bin/sh\necho started > started.txt\n";
    chmod(exe.c_str(), 0755);
}

TEST_F(CompleteTest, StartsTheChartingProgramInPlaceOfThisOne) {
    WriteChartingProgram(Dir);
    // The child is the process that gets replaced; the parent stays to collect the exit status and
    // look for the mark.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        RunChartOnExit = true;
        CompletionScreen(Outcome);
        // _exit keeps the child from going on with the test runner's own work, and status 3
        // differs from the script's 0, so a failed start shows in the parent.
        _exit(3);  // only reached when the start failed
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(Dir / "started.txt"));
}

TEST_F(CompleteTest, WithoutTheOptionTheChartingProgramIsNotStarted) {
    // The program is in reach here, so a missing mark comes from RunChartOnExit being left unset,
    // not from a failed search.
    WriteChartingProgram(Dir);
    CompletionScreen(Outcome);
    EXPECT_FALSE(std::filesystem::exists(Dir / "started.txt"));
    EXPECT_EQ(LastErrorCode, 0);
    EXPECT_EQ(ScreenRowText(4), Banner4 + std::string(23, ' '));
}

}  // namespace
