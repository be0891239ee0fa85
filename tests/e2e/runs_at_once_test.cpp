// Two real runs of the program into one data directory at once, into files
// that hold records: the same capture twice, overlapping captures, one run
// stopped (SIGSTOP) while the other converts and continued later. Whatever
// the moment, the directory ends as the two runs leave it one after the
// other, in one order or the other: no record twice, none lost, both
// statuses 0.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

constexpr int Symbols = 100;
constexpr int Trials = 8;

std::string SymbolName(int i) {
    char s[8];
    std::snprintf(s, sizeof s, "M%03d", i);
    return s;
}

// One quote a symbol for each day from first to last (of May), days in
// the outer loop, as a capture saved each day would hold them.
std::string Capture(int first, int last) {
    std::string capture;
    char date[8], volume[16], price[16];
    for (int day = first; day <= last; ++day) {
        capture += "\r\nQUOTES  05/14\r\nTicker     Volume    High      Low       Close\r\n";
        std::snprintf(date, sizeof date, "05/%02d", day);
        for (int s = 0; s < Symbols; ++s) {
            std::snprintf(volume, sizeof volume, "%d", 1000 + s * 10 + day);
            std::snprintf(price, sizeof price, "%d.%03d", 10 + day, s);
            capture += Quote(SymbolName(s), volume, price, price, price, date) + "\r\n";
        }
    }
    return capture;
}

// Every file holds one older record before each trial.
void History(const std::string& data) {
    DIR* d = opendir(data.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.') unlink((data + "/" + e->d_name).c_str());
    if (d) closedir(d);
    for (int s = 0; s < Symbols; ++s)
        WriteFile(data + "/" + SymbolName(s) + ".STK", "\"1991-12-31\",9.000,9.000,9.000," + std::to_string(s) + "\r\n");
}

std::map<std::string, std::string> Files(const std::string& data) {
    std::map<std::string, std::string> files;
    DIR* d = opendir(data.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.') files[e->d_name] = ReadFile(data + "/" + e->d_name);
    if (d) closedir(d);
    return files;
}

// Lines that stand more than once in a file.
int Repeated(const std::map<std::string, std::string>& files) {
    int twice = 0;
    for (const auto& [name, text] : files) {
        std::set<std::string> seen;
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            if (!seen.insert(text.substr(at, end - at)).second) ++twice;
    }
    return twice;
}

enum Meeting { AtOnce, Overlapping, OneStopped };

struct MeetingCase {
    const char* Name;
    Meeting How;
    int FirstDays[2], SecondDays[2];
};
void PrintTo(const MeetingCase& c, std::ostream* os) { *os << c.Name; }

class RunsAtOnceTest : public ::testing::TestWithParam<MeetingCase> {};

TEST_P(RunsAtOnceTest, TheDirectoryEndsAsTheRunsOneAfterTheOtherLeaveIt) {
    const MeetingCase& c = GetParam();
    RunDir one, two;
    const std::string data = one / "DATA";
    WriteFile(two / "KVELDRIN.DEF", "\"" + data + "\",0,A,B,C,D,COLOR\r\n");
    WriteFile(one / "Q.TXT", Capture(c.FirstDays[0], c.FirstDays[1]));
    WriteFile(two / "Q.TXT", Capture(c.SecondDays[0], c.SecondDays[1]));
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};

    // The two orders, one run after the other.
    std::map<std::string, std::string> inOrder[2];
    for (int first = 0; first < 2; ++first) {
        History(data);
        for (int r = 0; r < 2; ++r) {
            RunResult done = RunProgram(((r ^ first) == 0 ? one : two).Path, options);
            ASSERT_EQ(done.Status, 0) << done.Out << done.Err;
        }
        inOrder[first] = Files(data);
        ASSERT_EQ(Repeated(inOrder[first]), 0);
    }

    std::mt19937 random(20260514);
    for (int trial = 0; trial < Trials; ++trial) {
        History(data);
        StartedRun a = StartProgram(one.Path, options);
        if (c.How == OneStopped) {
            // Stopped at a moment of its run, the other started meanwhile,
            // then continued as `fg` does.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
            kill(a.Pid, SIGSTOP);
        }
        StartedRun b = StartProgram(two.Path, options);
        if (c.How == OneStopped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 1200));
            kill(a.Pid, SIGCONT);
        }
        RunResult ra = WaitProgram(a), rb = WaitProgram(b);
        ASSERT_FALSE(ra.Hung || rb.Hung) << "trial " << trial;
        EXPECT_EQ(ra.Status, 0) << "trial " << trial << "\n" << ra.Out << ra.Err;
        EXPECT_EQ(rb.Status, 0) << "trial " << trial << "\n" << rb.Out << rb.Err;
        std::map<std::string, std::string> files = Files(data);
        EXPECT_EQ(Repeated(files), 0) << "records stored twice in trial " << trial;
        EXPECT_TRUE(files == inOrder[0] || files == inOrder[1]) << "trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(Meetings, RunsAtOnceTest,
                         ::testing::Values(MeetingCase{"TheSameCaptureTwice", AtOnce, {1, 10}, {1, 10}},
                                           MeetingCase{"OverlappingCaptures", Overlapping, {1, 6}, {4, 10}},
                                           MeetingCase{"OneStoppedAndContinued", OneStopped, {1, 10}, {1, 10}}),
                         [](const ::testing::TestParamInfo<MeetingCase>& i) { return std::string(i.param.Name); });

}  // namespace
