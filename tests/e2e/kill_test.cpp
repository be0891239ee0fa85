// A large conversion killed with SIGKILL at random moments: whatever moment
// it is, every .STK file is a prefix of the file a full run writes, holding
// exactly the records of the first quote lines of the capture (none lost,
// none out of order), and at most one file ends in part of the record that
// was being written (a write is cut between two pages when the kill lands
// there). The run that follows mends such a torn record, appends nothing
// that the files hold already and leaves each file as the full run wrote
// it: no record twice.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <random>

#include "dos/fileend.h"
#include "e2e/run_support.h"

namespace {

using namespace e2e;

constexpr int Quotes = 20000;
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

TEST(KillTest, AKilledRunLeavesTheFirstRecordsAndTheNextRunRepairsATornOne) {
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
    RunOptions options_after = options;
    int killedMidway = 0, tried = 0, tornSeen = 0;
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
        std::map<std::string, std::string> whole;  // each file up to its last line end
        std::vector<std::string> torn;
        size_t written = 0;
        for (const auto& [name, text] : files) {
            ASSERT_TRUE(reference.count(name)) << name;
            const std::string& ref = reference[name];
            ASSERT_LE(text.size(), ref.size()) << name;
            ASSERT_EQ(ref.compare(0, text.size(), text), 0) << name << " is no prefix at kill " << k;
            size_t end = text.rfind("\r\n");
            whole[name] = end == std::string::npos ? "" : text.substr(0, end + 2);
            if (whole[name].size() < text.size()) torn.push_back(name);
            counts[name] = CountLines(whole[name]);
            written += counts[name];
        }
        // The whole records are those of the first `written` quote lines; a
        // torn one is the record of the next.
        std::map<std::string, size_t> expected;
        for (size_t i = 0; i < written; ++i) ++expected[order[i]];
        for (const auto& [name, n] : expected) ASSERT_EQ(counts[name], n) << name << " at kill " << k;
        ASSERT_LE(torn.size(), 1u) << "torn records at kill " << k;
        if (!torn.empty()) {
            ASSERT_LT(written, (size_t)Quotes);
            EXPECT_EQ(torn[0], order[written]) << "at kill " << k;
            ++tornSeen;
        }
        if (killed.Signal == SIGKILL && written > 0 && written < (size_t)Quotes) ++killedMidway;

        // The next run mends, and adds what the killed one had not stored.
        RunResult after = RunProgram(dir.Path, options_after);
        ASSERT_EQ(after.Status, 0) << after.Out;
        for (const auto& [name, ref] : reference)
            ASSERT_EQ(ReadFile(dir / ("DATA/" + name)), ref) << name << " after kill " << k;
        for (const std::string& name : torn) {
            // Cut after its CR, inside its volume or before: given its line
            // end, finished, or cut off.
            std::string tail = files[name].substr(whole[name].size());
            std::string said = tail.back() == '\r' ? "COMPLETED DATA\\" + name + ": added the line end of its last record"
                               : FileEndWholeRecord(tail.data(), tail.size())
                                   ? "REPAIRED DATA\\" + name + ": completed a last record cut short in its volume"
                                   : "REPAIRED DATA\\" + name + ": removed an incomplete last record of " +
                                         std::to_string(tail.size()) + " bytes";
            EXPECT_NE(after.Out.find(said), std::string::npos) << after.Out;
        }
        EXPECT_EQ(after.Out.find("REPAIRED") == std::string::npos && after.Out.find("COMPLETED") == std::string::npos,
                  torn.empty())
            << after.Out;
    }
    // The moments fell while records were being written, not before or after.
    EXPECT_GE(killedMidway, KillPoints);
    std::printf("kill points tried: %d, killed while writing: %d, torn records repaired: %d\n", tried, killedMidway,
                tornSeen);
}

}  // namespace
