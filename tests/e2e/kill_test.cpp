// A large conversion killed with SIGKILL at random moments: whatever moment
// it is, every .STK file holds only whole records, exactly the first ones
// that a full run writes to it, and together they are the records of the
// first quote lines of the capture: none lost, none out of order.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <random>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

constexpr int Quotes = 50000;
constexpr int Symbols = 300;
constexpr int KillPoints = 24;

std::string SymbolName(int i) {
    std::string s = "K";
    do {
        s += (char)('A' + i % 26);
        i /= 26;
    } while (i > 0);
    return s;
}

std::map<std::string, std::string> StkFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".STK") == 0) files[n] = ReadFile(dir + "/" + n);
    }
    if (d) closedir(d);
    return files;
}

void ClearStk(const std::string& dir) {
    for (const auto& [name, text] : StkFiles(dir)) unlink((dir + "/" + name).c_str());
}

size_t CountLines(const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
    return n;
}

TEST(KillTest, AKilledRunLeavesOnlyTheFirstWholeRecords) {
    RunDir dir;
    // The capture lies beside the data directory; "/F.\" names it there.
    std::mt19937 random(1992);
    std::string capture;
    std::vector<std::string> order;  // the target file of each quote, in order
    char price[16];
    for (int i = 0; i < Quotes; ++i) {
        if (i % 40 == 0) capture += "\r\nQUOTES  05/14\r\nTicker     Volume    High      Low       Close\r\n";
        int s = (int)(random() % Symbols);
        std::snprintf(price, sizeof price, "%d.%03d", (int)(1 + random() % 900), (int)(random() % 1000));
        std::string date = i % 7 == 3 ? "10:15" : "05/14";
        capture += Quote(SymbolName(s), std::to_string(random() % 9999999), price, price, price, date) + "\r\n";
        order.push_back(SymbolName(s) + ".STK");
    }
    WriteFile(dir / "Q.TXT", capture);
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};

    RunResult full = RunProgram(dir.Path, options);
    ASSERT_EQ(full.Status, 0) << full.Out;
    std::map<std::string, std::string> reference = StkFiles(dir / "DATA");
    size_t total = 0;
    for (const auto& [name, text] : reference) total += CountLines(text);
    ASSERT_EQ(total, (size_t)Quotes);

    // Kill moments are drawn over the length of a run, which a busy machine
    // stretches or shrinks; a run that ended before its kill gives the
    // length for the next moments, and more moments are tried until enough
    // fell while records were being written.
    int killedMidway = 0, tried = 0;
    double span = full.Seconds;
    for (int k = 0; killedMidway < KillPoints && k < 4 * KillPoints; ++k, ++tried) {
        ClearStk(dir / "DATA");
        std::uniform_real_distribution<double> moment(0.02 * span, 0.98 * span);
        options.KillAfterSeconds = moment(random);
        RunResult killed = RunProgram(dir.Path, options);
        if (killed.Signal == 0) span = killed.Seconds;
        ASSERT_FALSE(killed.Hung);

        std::map<std::string, std::string> files = StkFiles(dir / "DATA");
        std::map<std::string, size_t> counts;
        size_t written = 0;
        for (const auto& [name, text] : files) {
            ASSERT_TRUE(reference.count(name)) << name;
            const std::string& whole = reference[name];
            // A prefix of the full run's file that ends with a whole record.
            ASSERT_LE(text.size(), whole.size()) << name;
            ASSERT_EQ(whole.compare(0, text.size(), text), 0) << name << " at kill " << k;
            ASSERT_TRUE(text.empty() || text.compare(text.size() - 2, 2, "\r\n") == 0) << name;
            counts[name] = CountLines(text);
            written += counts[name];
        }
        // The records there are those of the first `written` quote lines.
        std::map<std::string, size_t> expected;
        for (size_t i = 0; i < written; ++i) ++expected[order[i]];
        for (const auto& [name, n] : expected) ASSERT_EQ(counts[name], n) << name << " at kill " << k;
        if (killed.Signal == SIGKILL && written > 0 && written < (size_t)Quotes) ++killedMidway;
    }
    // The moments fell while records were being written, not before or after.
    EXPECT_GE(killedMidway, KillPoints);
    std::printf("kill points tried: %d, killed while writing: %d\n", tried, killedMidway);
}

}  // namespace
