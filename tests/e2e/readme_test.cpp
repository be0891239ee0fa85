// The README is a user's guide: short enough to read, its local links
// going somewhere, and its Quick start's sample output what a run of the
// sample prints.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "e2e/run_support.h"

namespace {

const std::string Source = RAVLET_SOURCE_DIR;

std::string Readme() { return e2e::ReadFile(Source + "/README.md"); }

TEST(Readme, HasAtMostFourThousandWords) {
    std::istringstream in(Readme());
    size_t words = 0;
    for (std::string w; in >> w;) ++words;
    EXPECT_LE(words, 4000u);
}

// Links to files of the tree lead to files that are there.
TEST(Readme, LocalLinksLeadToFiles) {
    std::string text = Readme();
    int seen = 0;
    // Each "](target)" whose target is a path in the tree (no scheme), its
    // "#anchor" aside.
    for (size_t at = 0; (at = text.find("](", at)) != std::string::npos; at += 2) {
        size_t end = text.find(')', at + 2);
        if (end == std::string::npos) break;
        std::string target = text.substr(at + 2, end - at - 2);
        target = target.substr(0, target.find('#'));
        if (target.empty() || target.find(':') != std::string::npos) continue;
        ++seen;
        EXPECT_TRUE(std::filesystem::exists(Source + "/" + target)) << target;
    }
    EXPECT_GE(seen, 5);
}

// The run scripts/run-example.sh makes, on the day the README names, gives
// the lines the Quick start shows, the folder's name aside.
TEST(Readme, QuickStartSampleIsWhatTheSamplePrints) {
    std::string text = Readme();
    const std::string marker = "<!-- sample output: checked against a run of examples/ -->\n```\n";
    size_t at = text.find(marker);
    ASSERT_NE(at, std::string::npos);
    at += marker.size();
    std::string shown = text.substr(at, text.find("```", at) - at);

    // A folder named as the script names its own, so that the end line is as
    // long as the sample's, whatever TMPDIR is.
    char made[] = "/tmp/ravlet-example-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    struct ExampleDir {
        std::string Path;
        ~ExampleDir() { std::filesystem::remove_all(Path); }
        std::string operator/(const std::string& rel) const { return Path + "/" + rel; }
    } dir{made};
    e2e::WriteFile(dir / "KVELDRIN.DEF", e2e::ReadFile(Source + "/examples/KVELDRIN.DEF"));
    e2e::WriteFile(dir / "DATA/QUOTES.TXT", e2e::ReadFile(Source + "/examples/QUOTES.TXT"));
    e2e::RunOptions o;
    o.Args = {"/FQUOTES.TXT"};
    o.Env = {"RAVLET_SOUND=off", "HOME=" + dir / "home"};
    o.FakeTime = "@2026-12-25 12:00:00";
    e2e::RunResult r = e2e::RunProgram(dir.Path, o);
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;

    char full[PATH_MAX];
    ASSERT_NE(realpath(dir.Path.c_str(), full), nullptr);
    std::string out = r.Out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    std::string printed = out.substr(out.rfind('\n') + 1) + "\n\nRecords written in " + full + "/DATA:\n";
    for (const char* file : {"ABC_D.STK", "IBM.STK", "MSFT.STK", "XYZ.STK"}) {
        std::string records = e2e::ReadFile(dir / "DATA/" + file);
        records.erase(std::remove(records.begin(), records.end(), '\r'), records.end());
        printed += std::string("--- ") + file + "\n" + records;
    }
    printed += std::string("\nLeft in ") + full + "; remove it with:\n  rm -r " + full + "\n";
    for (size_t p; (p = printed.find(full)) != std::string::npos;)
        printed.replace(p, strlen(full), "/tmp/ravlet-example-XXXXXX");
    EXPECT_EQ(shown, printed);
}

}  // namespace
