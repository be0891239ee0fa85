// Two runs at once into one data directory, spelling the same new symbols
// in opposite letter case, both on one CPU so that they take turns at any
// step: each symbol ends in one file, holding the record of each run.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

constexpr int Symbols = 3000;
constexpr int Trials = 5;

std::string Fold(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return s;
}

// A capture of one quote for each symbol ab00001..ab03000, in the case given.
std::string Capture(bool upper, const std::string& price) {
    std::string capture = "\r\nQUOTES  05/14\r\n";
    char symbol[16];
    for (int i = 1; i <= Symbols; ++i) {
        std::snprintf(symbol, sizeof symbol, upper ? "AB%05d" : "ab%05d", i);
        capture += Quote(symbol, "100", price, price, price, "05/14") + "\r\n";
    }
    return capture;
}

TEST(ConcurrentRunsTest, TwoSpellingsOfTheSameNewSymbolsMakeOneFileEach) {
    RunDir lower, upper;
    // One names the data directory relative to where it runs, the other by
    // its full path.
    WriteFile(upper / "KVELDRIN.DEF", "\"" + lower.Path + "/DATA\",0,A,B,C,D,COLOR\r\n");
    WriteFile(lower / "Q.TXT", Capture(false, "1.000"));
    WriteFile(upper / "Q.TXT", Capture(true, "2.000"));
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};
    options.OneCpu = true;
    const std::string low = "\"1992-05-14\",1.000,1.000,1.000,100\r\n";
    const std::string high = "\"1992-05-14\",2.000,2.000,2.000,100\r\n";

    for (int trial = 0; trial < Trials; ++trial) {
        std::string data = lower / "DATA";
        support::RemoveTree(data);
        ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
        StartedRun a = StartProgram(lower.Path, options);
        StartedRun b = StartProgram(upper.Path, options);
        RunResult ra = WaitProgram(a), rb = WaitProgram(b);
        ASSERT_EQ(ra.Status, 0) << ra.Out;
        ASSERT_EQ(rb.Status, 0) << rb.Out;

        std::map<std::string, std::vector<std::string>> spellings;  // folded name -> stored names
        DIR* d = opendir(data.c_str());
        ASSERT_NE(d, nullptr);
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") spellings[Fold(n)].push_back(n);
        }
        closedir(d);
        ASSERT_EQ(spellings.size(), (size_t)Symbols) << "trial " << trial;
        int split = 0;
        for (const auto& [folded, names] : spellings) {
            if (names.size() != 1) {
                ++split;
                continue;
            }
            std::string text = ReadFile(data + "/" + names[0]);
            EXPECT_TRUE(text == low + high || text == high + low) << names[0] << " in trial " << trial;
        }
        EXPECT_EQ(split, 0) << "symbols in two files in trial " << trial;
    }
}

}  // namespace
