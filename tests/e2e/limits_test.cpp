// Runs that meet a limit of the file system or a file they must not write
// behind: the record struck is not stored, with its own reason, the run goes
// on with the other files and ends with status 1.
#include <gtest/gtest.h>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

const std::string Old = "\"1992-05-13\",45.250,44.125,44.875,12345\r\n";
const std::string New = "\"1992-05-14\",1.000,1.000,1.000,1\r\n";

std::string TwoQuotes() {
    return "\r\nQUOTES\r\n" + Quote("BIG", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
           Quote("SMALL", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n";
}

TEST(LimitsTest, AWriteOverTheFileSizeLimitIsNotStoredAndTheRunGoesOn) {
    RunDir dir;
    WriteFile(dir / "Q.TXT", TwoQuotes());
    const std::string big = std::string(4096 - 2 - 10, 'x') + "\r\n" + Old.substr(0, 10);  // 10 bytes below 4096
    WriteFile(dir / "DATA/BIG.STK", big + "\r\n");
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};
    // The limit is inherited by the run started under it, as `ulimit -f 4`.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit lim = saved;
    lim.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    StartedRun run = StartProgram(dir.Path, options);
    setrlimit(RLIMIT_FSIZE, &saved);
    RunResult r = WaitProgram(run);
    EXPECT_EQ(r.Signal, 0) << "SIGXFSZ ended the run";
    EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("not stored: DATA\\BIG.STK: the file would grow beyond the file size"), std::string::npos)
        << r.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/BIG.STK"), big + "\r\n");
    EXPECT_EQ(ReadFile(dir / "DATA/SMALL.STK"), New);
}

TEST(LimitsTest, NoRecordGoesBehindACtrlZThatTextFollows) {
    RunDir dir;
    WriteFile(dir / "Q.TXT", TwoQuotes());
    const std::string hidden = Old + "\x1a\r\n" + Old;
    WriteFile(dir / "DATA/BIG.STK", hidden);
    // A mark at the end, with line ends around it, goes before the record.
    WriteFile(dir / "DATA/SMALL.STK", Old + "\x1a\r\n\x1a");
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};
    RunResult r = RunProgram(dir.Path, options);
    EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("a Ctrl+Z mark at line 2 hides what follows it"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("run ravlet --mend"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/BIG.STK"), hidden);
    EXPECT_EQ(ReadFile(dir / "DATA/SMALL.STK"), Old + New);
}

TEST(LimitsTest, AFolderThatCannotBeListedGetsNoFileThatMayBeThereInAnotherCase) {
    RunDir dir;
    WriteFile(dir / "Q.TXT", "\r\nQUOTES\r\n" + Quote("ABC", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
                                 Quote("abc", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n");
    WriteFile(dir / "DATA/abc.STK", Old);
    chmod((dir / "DATA/abc.STK").c_str(), 0666);
    chmod(dir.Path.c_str(), 0755);
    chmod((dir / "Q.TXT").c_str(), 0644);
    chmod((dir / "KVELDRIN.DEF").c_str(), 0644);
    chmod((dir / "DATA").c_str(), 0333);  // written, not listed
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};
    options.WithoutRootRights = true;
    WriteFile(dir / ".out", "");
    WriteFile(dir / ".err", "");
    chmod((dir / ".out").c_str(), 0666);
    chmod((dir / ".err").c_str(), 0666);
    RunResult r = RunProgram(dir.Path, options);
    chmod((dir / "DATA").c_str(), 0755);
    EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("not stored: DATA\\ABC.STK: cannot list the folder DATA\\ to see whether"), std::string::npos)
        << r.Out;
    // The spelling stored is found by its name; no second file is made.
    EXPECT_EQ(ReadFile(dir / "DATA/abc.STK"), Old + New);
    EXPECT_FALSE(Exists(dir / "DATA/ABC.STK"));
}

TEST(LimitsTest, ACaptureSavedInTheFutureIsWarnedOf) {
    RunDir dir;
    WriteFile(dir / "Q.TXT", "\r\nQUOTES\r\n" + Quote("XYZ", "1", "1.000", "1.000", "1.000", "10:15") + "\r\n");
    // Saved six days after the run's day (1992-05-14), as a clock set wrong
    // leaves it: the run's clock starts at noon of that day now, and sees
    // the file's times moved with it.
    time_t later = time(nullptr) + 6 * 86400;
    timespec times[2] = {{later, 0}, {later, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "Q.TXT").c_str(), times, 0), 0);
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};
    RunResult r = RunProgram(dir.Path, options);
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), New);
    // In the report, and in the end lines below it.
    EXPECT_NE(r.Out.find("WARNING .\\Q.TXT: saved on 1992-05-20, after today"), std::string::npos) << r.Out;
    std::string squeezed;
    for (char c : r.Out.substr(r.Out.find("ravlet:")))
        if (c != '\n' && c != ' ') squeezed += c;
    EXPECT_NE(squeezed.find("ravlet:WARNING:.\\Q.TXTwassavedon1992-05-20,aftertoday(checktheclock):itstime-of-"
                            "dayquotesaredatedtoday"),
              std::string::npos)
        << r.Out;
}

}  // namespace
