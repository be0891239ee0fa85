#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dos/homedir.h"
#include "main/exitstatus.h"
#include "main/options.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

struct ManualCase {
    const char* Name;
    std::vector<std::string> Files;  // what lies under the folder, the program first
    std::string Page;                // the page "man -l" is given, "" for plain "man ravlet"
};
void PrintTo(const ManualCase& c, std::ostream* os) { *os << c.Name; }

class ManualCommandTest : public ::testing::TestWithParam<ManualCase> {};

// The manual is found where the program's install or clone put it.
TEST_P(ManualCommandTest, PointsToThePageBesideTheProgram) {
    const ManualCase& c = GetParam();
    support::ScratchDir scratch("manual");
    const std::string& root = scratch.Path;
    for (const std::string& file : c.Files) WriteFile(root + "/" + file, "x");
    std::string expected = c.Page.empty() ? "man ravlet" : "man -l " + HomeShort(root + "/" + c.Page);
    EXPECT_EQ(ManualCommand(root + "/" + c.Files.front()), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ManualCommandTest, ::testing::Values(
    ManualCase{"Installed", {"opt/bin/ravlet", "opt/share/man/man1/ravlet.1.gz"}, "opt/share/man/man1/ravlet.1.gz"},
    ManualCase{"InstalledPlain", {"opt/bin/ravlet", "opt/share/man/man1/ravlet.1"}, "opt/share/man/man1/ravlet.1"},
    ManualCase{"Clone", {"clone/build/ravlet", "clone/man/ravlet.1"}, "clone/man/ravlet.1"},
    ManualCase{"Nowhere", {"loose/ravlet"}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

std::string Usage() {
    ::testing::internal::CaptureStdout();
    PrintUsage("man ravlet");
    return ::testing::internal::GetCapturedStdout();
}

// The usage's synopsis and option rows come from the options table: every
// row is in both, its help words beside its name.
TEST(Usage, ShowsEveryRowOfTheOptionsTable) {
    std::string usage = Usage();
    std::string first = usage.substr(0, usage.find('\n'));
    for (const OptionRow& row : Options) {
        std::string named = std::string(row.Name) + row.Arg;
        EXPECT_NE(first.find("[" + named + "]"), std::string::npos) << first;
        std::string help(row.Help, std::strcspn(row.Help, "\n"));
        size_t at = usage.find("\n  " + named + " ");
        ASSERT_NE(at, std::string::npos) << named;
        EXPECT_EQ(usage.find(help, at), usage.find_first_not_of(' ', at + 3 + named.size())) << named;
    }
}

}  // namespace
