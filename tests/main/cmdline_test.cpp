#include <gtest/gtest.h>

#include <filesystem>

#include "base/datetext.h"
#include "main/cmdline.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

struct CmdlineCase {
    std::vector<std::string> args;
    std::string file;
    bool echo;
    bool chart;
    float factor;
};
// The case's name in the test's name: its arguments, the same in every build.
void PrintTo(const CmdlineCase& c, std::ostream* os) {
    if (c.args.empty()) *os << "(none)";
    for (size_t i = 0; i < c.args.size(); ++i) *os << (i ? " " : "") << c.args[i];
}

class CmdlineTest : public ::testing::TestWithParam<CmdlineCase> {};

TEST_P(CmdlineTest, ReadsTheOptions) {
    const CmdlineCase& c = GetParam();
    std::vector<char*> argv{const_cast<char*>("ravlet")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    SetCommandLine((int)argv.size(), argv.data());

    std::string file = "old";
    float echo = 5, factor = 7;
    bool chart = true;
    CMDLINE(file, echo, chart, factor);
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(echo != 0, c.echo);
    EXPECT_EQ(chart, c.chart);
    EXPECT_FLOAT_EQ(factor, c.factor);
}

INSTANTIATE_TEST_SUITE_P(Options, CmdlineTest, ::testing::Values(
    CmdlineCase{{}, "", true, false, 1},
    CmdlineCase{{"/X2.5"}, "", true, false, 2.5f},
    CmdlineCase{{"/X0"}, "", true, false, 1},
    CmdlineCase{{"/X-3"}, "", true, false, 1},
    CmdlineCase{{"/XABC"}, "", true, false, 1},
    CmdlineCase{{"/NE", "/X"}, "", false, false, 1},
    CmdlineCase{{"/X", "3/NE"}, "", false, false, 3},
    CmdlineCase{{"/NE/$/X3/FQ.TXT"}, "Q.TXT", false, true, 3},
    CmdlineCase{{"/FQ.TXT/NE"}, "Q.TXT", false, false, 1},
    CmdlineCase{{"/FQ.TXT/X3"}, "Q.TXT/X3", true, false, 3},
    CmdlineCase{{"/F", "Q.TXT"}, "", true, false, 1},
    CmdlineCase{{"/fq.txt"}, "Q.TXT", true, false, 1},
    CmdlineCase{{"  junk", "/$"}, "", true, true, 1},
    CmdlineCase{{"/F\tA\x01" "B.TXT", "C"}, "AB.TXT", true, false, 1},
    CmdlineCase{{"/X1E999"}, "", true, false, 1},
    CmdlineCase{{"/X1E39"}, "", true, false, 1},  // beyond a float: no factor
    CmdlineCase{{"/X3E38"}, "", true, false, 3e38f},
    CmdlineCase{{"/X", "/FQ.TXT"}, "Q.TXT", true, false, 1}));

// A "/F" name that is a Linux path of an existing file is taken as typed,
// and its folders are never read as options; any other name keeps the rules.
TEST(CmdlineHostPath, AnExistingFileIsTakenWholeAndItsFoldersAreNoOptions) {
    std::string root = support::MakeTempDir("cmdline");
    std::string dir = root + "/srv/x100/Nelson";
    std::filesystem::create_directories(dir);
    WriteFile(dir + "/quotes.txt", "");
    std::string oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
    struct Case {
        std::vector<std::string> Args;
        std::string File;
        bool HostPath, Echo;
        float Factor;
    } cases[] = {
        {{"/F" + dir + "/quotes.txt"}, dir + "/quotes.txt", true, true, 1},
        {{"/Fsrv/x100/Nelson/quotes.txt"}, "srv/x100/Nelson/quotes.txt", true, true, 1},
        {{"/F./srv/x100/Nelson/quotes.txt", "/NE", "/X2"}, "./srv/x100/Nelson/quotes.txt", true, false, 2},
        // Options written against the name end it where the file does.
        {{"/Fsrv/x100/Nelson/quotes.txt/NE/X3"}, "srv/x100/Nelson/quotes.txt", true, false, 3},
        // No such file: the name is read as the rules have it, options and all.
        {{"/Fsrv/x100/Nelson/nothing.txt"}, "SRV/X100", false, false, 100},
        {{"/Fsrv/x100/Nelson"}, "SRV/X100", false, false, 100},
        {{"/FQ.TXT/NE"}, "Q.TXT", false, false, 1},
        // A name that reads as a Linux path and names nothing is taken whole,
        // as typed, for a "not found" that names it; a folder too.
        {{"/F" + dir + "/Nothing.txt/NE"}, dir + "/Nothing.txt/NE", true, true, 1},
        {{"/F./srv/x100/Nelson"}, "./srv/x100/Nelson", true, true, 1},
        {{"/F../Up.txt", "/X2"}, "../Up.txt", true, true, 2},
        {{"/F~/Quotes/x100.txt"}, "~/Quotes/x100.txt", true, true, 1},
        // ... unless an option follows "/F" at once.
        {{"/F/NE"}, "", false, false, 1},
        {{"/F/X3"}, "/X3", false, true, 3},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("ravlet")};
        for (const auto& a : c.Args) argv.push_back(const_cast<char*>(a.c_str()));
        SetCommandLine((int)argv.size(), argv.data());
        std::string file;
        float echo = 0, factor = 0;
        bool chart = true;
        CommandFileNote note = CMDLINE(file, echo, chart, factor);
        EXPECT_EQ(file, c.File) << c.Args[0];
        if (c.HostPath) {
            EXPECT_EQ(note.Typed, c.File) << c.Args[0];
        }
        EXPECT_EQ(note.HostPath, c.HostPath) << c.Args[0];
        EXPECT_EQ(echo != 0, c.Echo) << c.Args[0];
        EXPECT_FLOAT_EQ(factor, c.Factor) << c.Args[0];
        EXPECT_FALSE(chart);
    }
    std::filesystem::current_path(oldCwd);
    support::RemoveTree(root);
}

TEST(CommandText, JoinsArgumentsDropsLeadingBlanksAndUpperCases) {
    std::vector<char*> argv{const_cast<char*>("ravlet"), const_cast<char*>("  /fq.txt"), const_cast<char*>("/ne")};
    SetCommandLine((int)argv.size(), argv.data());
    EXPECT_EQ(CommandText(), "/FQ.TXT /NE");
}

}  // namespace
