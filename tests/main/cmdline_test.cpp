#include <gtest/gtest.h>

#include "base/datetext.h"
#include "main/cmdline.h"

namespace {

struct CmdlineCase {
    std::vector<std::string> args;
    std::string file;
    bool echo;
    bool chart;
    float factor;
};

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
    CmdlineCase{{"/X", "/FQ.TXT"}, "Q.TXT", true, false, 1}));

TEST(CommandText, JoinsArgumentsDropsLeadingBlanksAndUpperCases) {
    std::vector<char*> argv{const_cast<char*>("ravlet"), const_cast<char*>("  /fq.txt"), const_cast<char*>("/ne")};
    SetCommandLine((int)argv.size(), argv.data());
    EXPECT_EQ(CommandText(), "/FQ.TXT /NE");
}

}  // namespace
