#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/keys.h"
#include "console/keyseam.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "console/signals.h"
#include "console/signalsseam.h"
#include "console/tone.h"
#include "console/toneseam.h"
#include "handover/program.h"
#include "main/exitstatus.h"
#include "main/promptloop.h"
#include "support/fresh_run.h"
#include "support/temp_dir.h"
#include "toolkit/setcolor.h"

namespace {

// The prompt loop in a directory of its own, with no charting program in
// reach, and keys from the queue (an empty queue reads as Escape).
struct PromptLoopTest : ::testing::Test {
    std::filesystem::path OldDir, Dir;
    std::string OldPath;
    std::vector<ToneEvent> ToneLog;
    RunOutcome Outcome;

    void SetUp() override {
        support::FreshRun(ToneLog);
        OldDir = std::filesystem::current_path();
        Dir = support::MakeTempDir("promptloop");
        std::filesystem::current_path(Dir);
        std::filesystem::create_directory(Dir / "DATA");
        OldPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", Dir.c_str(), 1);
        DataPath = "DATA\\";
        BeepTicks = 1;
        EchoCapture = -1;
        VolumeFactor = 1;
    }
    void TearDown() override {
        setenv("PATH", OldPath.c_str(), 1);
        std::filesystem::current_path(OldDir);
        support::RemoveTree(Dir.string());
        TonesSound(false);
        RecordTonesForTests(nullptr);
    }

    // What one prompt input lists: the listing is cleared after its pause,
    // and without a terminal it is written out just before, which lets us
    // read it here. The pause and the next prompt read Escape.
    std::string Listing(const std::string& input) {
        ResetScreen();
        ResetGlobals();
        Finished = 0;
        DataPath = "DATA\\";
        Keys = KeyState{};
        PushKeys(input + "\r");
        std::string text = LoopTranscript();
        return text.substr(0, text.find("Press any key to continue.....") + 30);
    }
    // The prompt loop run with its transcript kept: what a run without a
    // terminal writes out, the listing just before its pause among it.
    std::string LoopTranscript() {
        FILE* out = tmpfile();
        Screen.TranscriptFd = fileno(out);
        PromptLoop(Outcome);
        Screen.TranscriptFd = -1;
        std::string text(1 << 16, '\0');
        rewind(out);
        text.resize(fread(text.data(), 1, text.size(), out));
        fclose(out);
        return text;
    }
    std::vector<int> Freqs() const {
        std::vector<int> f;
        for (const ToneEvent& t : ToneLog) f.push_back(t.Freq);
        return f;
    }
    static bool ScreenHas(const std::string& text) {
        for (int r = 1; r <= ScreenRows; ++r)
            if (ScreenRowText(r).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PromptLoopTest, EscapeAtTheFirstPromptEndsTheRun) {
    PushKey("\x1b");
    PromptLoop(Outcome);
    EXPECT_TRUE(Finished);
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 4000}));
    EXPECT_TRUE(ScreenHas("KvelDriN data conversion completed"));
    EXPECT_TRUE(ScreenHas("Ravlet, the CompuServe CIM converter, will translate"));
}

// A stop asked for returns from the loop at its next look: here the loop
// test after the first tone, before the start screen, no key read, no
// completion. The entry then ends the program.
TEST_F(PromptLoopTest, AStopReturnsAtTheLoopTestWithoutTheCompletion) {
    PushKey("\r");
    StopByKey();
    PromptLoop(Outcome);
    ForgetStopForTests();
    EXPECT_EQ(Freqs(), (std::vector<int>{4000}));
    EXPECT_EQ(Keys.Queue.size(), 1u);
    EXPECT_FALSE(ScreenHas("Ravlet, the CompuServe CIM converter, will translate"));
    EXPECT_FALSE(ScreenHas("KvelDriN data conversion completed"));
}

TEST_F(PromptLoopTest, EmptyInputEndsTheRun) {
    PushKey("\r");
    PromptLoop(Outcome);
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 4000}));
}

// "$" comes before "?" and "/": the charting program is tried first, and
// when it cannot start the window says so, a key goes, and the same text
// goes on to the listing.
TEST_F(PromptLoopTest, DollarIsTriedBeforeTheListing) {
    PushKeys("Q$?\rxy");
    PromptLoop(Outcome);
    EXPECT_EQ(LastErrorCode, ErrFileNotFound);
    EXPECT_EQ(LastErrorStage, StagePrompt);
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 500, 15000, 4000, 4000}));
    EXPECT_TRUE(Outcome.StartFailed);
    EXPECT_TRUE(Keys.Queue.empty());
}

// "?" or "/" anywhere lists every file, whatever else the text holds; "*"
// alone lists the matches. Each case on its own, so that no rule hides
// behind another.
TEST_F(PromptLoopTest, QuestionMarkOrSlashListsEverythingAStarListsMatches) {
    std::ofstream(Dir / "DATA" / "ONLY.TXT") << "x";
    std::ofstream(Dir / "DATA" / "OTHER.STK") << "x";
    struct ListCase {
        const char* Input;
        bool Txt, Stk;
    };
    const ListCase cases[] = {
        {"A/B", true, true}, {"/", true, true},       {"?", true, true},
        {"X?Y", true, true}, {"A/B*.STK", true, true}, {"*.STK", false, true},
    };
    for (const ListCase& c : cases) {
        std::string listing = Listing(c.Input);
        ASSERT_NE(listing.find("Press any key to continue....."), std::string::npos) << c.Input << listing;
        EXPECT_EQ(listing.find("ONLY.TXT") != std::string::npos, c.Txt) << c.Input << listing;
        EXPECT_EQ(listing.find("OTHER.STK") != std::string::npos, c.Stk) << c.Input << listing;
    }
}

TEST_F(PromptLoopTest, ListingShowsTheMatchesAndPauses) {
    std::ofstream(Dir / "DATA" / "ONE.TXT") << "x";
    std::ofstream(Dir / "DATA" / "TWO.STK") << "x";
    std::ofstream(Dir / "DATA" / "three.txt") << "x";
    PushKeys("*.TXT\r");
    Keys.Queue.push_back("");  // the pause sees no key at first
    PushKey("x");
    std::string text = LoopTranscript();
    size_t pause = text.find("Press any key to continue.....");
    ASSERT_NE(pause, std::string::npos) << text;
    std::string listing = text.substr(0, pause);
    EXPECT_NE(listing.find("ONE.TXT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("three.txt"), std::string::npos);
    EXPECT_EQ(listing.find("TWO.STK"), std::string::npos);
    EXPECT_LT(listing.find("ONE.TXT"), listing.find("three.txt"));
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 15000, 4000, 4000}));
}

TEST_F(PromptLoopTest, MissingCommandFileShowsTheWindowAndTheNextListingEnds) {
    SelectedFile = "NOPE.TXT";
    PushKeys("?\rx");
    PromptLoop(Outcome);
    // One cycle only: the window's 500 Hz tone, the listing's 15000 Hz, and
    // the loop test that ends the run, since "/F" had set Finished.
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 500, 15000, 4000}));
    EXPECT_EQ(ToneLog[1].Ticks, 2);
    EXPECT_TRUE(Finished);
    // The listing of the empty data directory matched nothing.
    EXPECT_EQ(LastErrorCode, ErrFileNotFound);
    EXPECT_EQ(LastErrorStage, StagePrompt);
}

TEST_F(PromptLoopTest, NotFoundWindowThenPromptAgain) {
    PushKeys("QUOTES.TXT\r");
    // Escape at the second prompt: the window is still on the screen then.
    PushKey("\x1b");
    PromptLoop(Outcome);
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 500, 4000}));
    std::string line = ScreenRowText(16);
    EXPECT_NE(line.find("File DATA\\QUOTES.TXT not found!     "), std::string::npos) << line;
    EXPECT_EQ(CellAt(16, 27).Fg, 15);
    EXPECT_EQ(CellAt(16, 27).Bg, 4);
    EXPECT_EQ(ScreenRowText(14).substr(8, 8), "\xDA\xB4" "ERROR\xC3");
}

// A long name is shown by its two ends; the window keeps its frame and
// nothing of the line falls outside it.
TEST_F(PromptLoopTest, NotFoundWindowKeepsItsFrameForLongNames) {
    // A part of a name longer than 255 characters is no valid name at all.
    const std::pair<size_t, std::string> cases[] = {
        {40, std::string(16, ' ') + "File DATA\\QQQQQQQ...QQQQQQQQX.TXT not found!"},
        {300, "  File DATA\\QQQ...QQQQX.TXT cannot be opened: bad file name!"},
    };
    for (const auto& [n, text] : cases) {
        SCOPED_TRACE(n);
        ResetScreen();
        ResetGlobals();
        Keys = KeyState{};
        DataPath = "DATA\\";
        std::string name = "DATA\\" + std::string(n - 10, 'Q') + "X.TXT";
        PushKeys(name + "\r");
        PushKey("\x1b");
        PromptLoop(Outcome);
        std::string line = ScreenRowText(16);
        EXPECT_EQ(line.substr(8, 1), "\xB3");
        EXPECT_EQ(line.substr(70, 1), "\xB3");
        EXPECT_EQ(line.substr(10, 60), text) << line;
        EXPECT_EQ(CellAt(16, 72).Bg, Palette[3]);  // the screen beside the window
        EXPECT_EQ(ScreenRowText(17).substr(8, 63), "\xB3" + std::string(61, ' ') + "\xB3");
        EXPECT_EQ(ScreenRowText(18).substr(8, 63), "\xC0" + std::string(61, '\xC4') + "\xD9");
    }
}

TEST_F(PromptLoopTest, FunctionKeyIsTakenAsAFileName) {
    PushExtendedKey(59);
    PushKey("\x1b");
    PromptLoop(Outcome);
    EXPECT_NE(ScreenRowText(16).find("File DATA\\F1 not found!"), std::string::npos);
}

TEST_F(PromptLoopTest, NameWithDriveOrDirectoryGetsNoDataPath) {
    std::filesystem::create_directory(Dir / "OTHER");
    PushKeys("OTHER\\Q.TXT\r\x1b");
    PromptLoop(Outcome);
    EXPECT_NE(ScreenRowText(16).find("File OTHER\\Q.TXT not found!"), std::string::npos) << ScreenRowText(16);
}

TEST_F(PromptLoopTest, ADirectoryGivesTheWindowWithItsReason) {
    std::filesystem::create_directory(Dir / "DATA" / "SUB");
    PushKeys("SUB\r\x1b");
    PromptLoop(Outcome);
    std::string line = ScreenRowText(16);
    EXPECT_NE(line.find("File DATA\\SUB cannot be opened: not a file!"), std::string::npos) << line;
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 500, 4000}));
}

TEST_F(PromptLoopTest, ExistingFileIsConvertedOnceThenTheRunEnds) {
    std::ofstream(Dir / "DATA" / "Q.TXT", std::ios::binary)
        << "XYZ         12345   45.250    44.125    44.875                05/14\r\n";
    PushKeys("Q.TXT\r");
    PromptLoop(Outcome);
    std::ifstream in(Dir / "DATA" / "XYZ.STK", std::ios::binary);
    std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(record.substr(12), ",45.250,44.125,44.875,12345\r\n");
    EXPECT_EQ(Freqs(), (std::vector<int>{4000, 16000, 4000}));
    EXPECT_TRUE(ScreenHas("END OF DATA"));
}

}  // namespace
