// A large conversion killed with SIGKILL at random moments: whatever moment
// it is, every .STK file is a prefix of the file a full run writes, and at
// most one file ends in part of the record that was being written (a write
// is cut between two pages when the kill lands there). Into files that held
// nothing before, the files hold exactly the records of the first quote
// lines of the capture (none lost, none out of order). The run that follows
// mends such a torn record, appends nothing that the files hold already and
// leaves each file as the full run wrote it: no record twice, whatever the
// order of the capture's dates and whatever the files held before.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>

#include "e2e/run_support.h"
#include "store/fileend.h"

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

// The captures killed: how often a quote has a time of day, whether the
// dates run newest first, whether the files hold records before, and
// whether a second run of the capture, started with the first, is killed
// too, after the first.
struct KillCase {
    int TimeOfDayEvery;
    bool NewestFirst;
    bool History;
    bool TwoRuns = false;
};

// A date of the hundred days before the run's (1992-05-14), oldest first.
std::string DayText(int day) {
    char when[8];
    std::snprintf(when, sizeof when, "%02d/%02d", 1 + day / 28, 1 + day % 28);
    return when;
}

// The files as they were before each run: 30 records of an older year in
// each, and in every tenth the capture's first record for it as well.
std::map<std::string, std::string> History(const std::vector<std::string>& order, const std::vector<std::string>& records) {
    std::map<std::string, std::string> files;
    for (int s = 0; s < Symbols; ++s) {
        std::string& f = files[SymbolName(s) + ".STK"];
        for (int d = 0; d < 30; ++d) {
            char rec[64];
            std::snprintf(rec, sizeof rec, "\"1991-%02d-%02d\",1.000,1.000,1.000,%d\r\n", 1 + d / 28, 1 + d % 28, s);
            f += rec;
        }
    }
    std::map<std::string, bool> seen;
    for (size_t i = 0; i < order.size(); ++i)
        if (!seen[order[i]]) {
            seen[order[i]] = true;
            if (order[i][1] % 10 == 0) files[order[i]] += records[i];
        }
    return files;
}

void Restore(const std::string& dir, const std::map<std::string, std::string>& files) {
    ClearStk(dir);
    for (const auto& [name, text] : files) WriteFile(dir + "/" + name, text);
}

void KillAndRunAgain(const KillCase& c) {
    RunDir dir;
    // The capture lies beside the data directory; "/F.\" names it there.
    std::mt19937 random(1992);
    std::string capture;
    std::vector<std::string> order;    // the target file of each quote, in order
    std::vector<std::string> records;  // its record, for quotes of a date
    char price[16];
    for (int i = 0; i < Quotes; ++i) {
        if (i % 40 == 0) capture += "\r\nQUOTES  05/14\r\nTicker     Volume    High      Low       Close\r\n";
        int s = (int)(random() % Symbols);
        std::snprintf(price, sizeof price, "%d.%03d", (int)(1 + random() % 900), (int)(random() % 1000));
        int day = i * 100 / Quotes;
        std::string date = i % c.TimeOfDayEvery == 3 ? "10:15" : DayText(c.NewestFirst ? 99 - day : day);
        std::string volume = std::to_string(random() % 9999999);
        capture += Quote(SymbolName(s), volume, price, price, price, date) + "\r\n";
        order.push_back(SymbolName(s) + ".STK");
        records.push_back(date == "10:15" ? std::string()
                                          : "\"1992-" + date.substr(0, 2) + "-" + date.substr(3) + "\"," + price + "," +
                                                price + "," + price + "," + volume + "\r\n");
    }
    WriteFile(dir / "Q.TXT", capture);
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};
    std::map<std::string, std::string> before;
    if (c.History) before = History(order, records);
    Restore(dir / "DATA", before);

    RunResult full = RunProgram(dir.Path, options);
    ASSERT_EQ(full.Status, 0) << full.Out;
    std::map<std::string, std::string> reference = StkFiles(dir / "DATA");
    size_t total = 0, held = 0;
    for (const auto& [name, text] : reference) total += CountLines(text);
    for (const auto& [name, text] : before) held += CountLines(text);
    size_t already = 0;
    if (c.History) {
        size_t at = full.Out.find(" records already stored");
        ASSERT_NE(at, std::string::npos) << full.Out;
        already = std::stoul(full.Out.substr(full.Out.rfind('\n', at) + 1));
        EXPECT_GT(already, 0u);
    }
    ASSERT_EQ(total, (size_t)Quotes + held - already);

    // Kill moments are drawn over the part of a run in which it writes, which
    // a busy machine stretches, shrinks and shifts: a kill that found nothing
    // written yet moves the start of that part to its moment, one that found
    // everything written (or a run that ended first) moves its end there.
    // Where the two have crossed (the machine's pace changed), moments are
    // drawn over the whole run again. More moments are tried until enough
    // fell while records were being written.
    RunOptions options_after = options;
    int killedMidway = 0, tried = 0, tornSeen = 0;
    double span = full.Seconds;
    double from = 0.02 * span, to = 0.98 * span;
    for (int k = 0; killedMidway < KillPoints && k < 4 * KillPoints; ++k, ++tried) {
        Restore(dir / "DATA", before);
        if (to - from < 0.02 * span) from = 0.02 * span, to = 0.98 * span;
        std::uniform_real_distribution<double> moment(from, to);
        options.KillAfterSeconds = moment(random);
        RunResult killed;
        bool bothKilled = true;
        if (!c.TwoRuns) {
            killed = RunProgram(dir.Path, options);
            if (killed.Signal == 0) span = killed.Seconds, to = std::min(to, killed.Seconds);
        } else {
            // The second waits for the first's lock, goes on where the
            // first was killed, mending what it left, and is killed as well.
            RunOptions second = options;
            second.KillAfterSeconds += std::uniform_real_distribution<double>(0, to - from)(random);
            StartedRun first = StartProgram(dir.Path, options);
            StartedRun next = StartProgram(dir.Path, second);
            RunResult one = WaitProgram(first);
            killed = WaitProgram(next);
            ASSERT_FALSE(one.Hung);
            if (one.Signal == 0) span = one.Seconds, to = std::min(to, one.Seconds);
            bothKilled = one.Signal == SIGKILL;
        }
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
        ASSERT_LE(torn.size(), 1u) << "torn records at kill " << k;
        if (!c.History) {
            // The whole records are those of the first `written` quote lines;
            // a torn one is the record of the next.
            std::map<std::string, size_t> expected;
            for (size_t i = 0; i < written; ++i) ++expected[order[i]];
            for (const auto& [name, n] : expected) ASSERT_EQ(counts[name], n) << name << " at kill " << k;
            if (!torn.empty()) {
                ASSERT_LT(written, (size_t)Quotes);
                EXPECT_EQ(torn[0], order[written]) << "at kill " << k;
            }
        } else {
            written -= held;
        }
        const size_t all = c.History ? total - held : (size_t)Quotes;
        if (killed.Signal == SIGKILL && bothKilled) {
            if (written == 0 && torn.empty()) from = std::max(from, options.KillAfterSeconds);
            if (written == all && !c.TwoRuns) to = std::min(to, options.KillAfterSeconds);
            if (written > 0 && written < all) ++killedMidway;
        }
        tornSeen += (int)torn.size();

        // The next run mends, and adds what the killed one had not stored.
        RunResult after = RunProgram(dir.Path, options_after);
        // What the run met, when it fails: its report, its standard error (a
        // sanitizer's or a library's words go there) and how it ended.
        ASSERT_EQ(after.Status, 0) << "after kill " << k << " (at " << options.KillAfterSeconds << " s, the killed run "
                                   << (killed.Signal != 0 ? "ended by signal " + std::to_string(killed.Signal)
                                                          : "ended with status " + std::to_string(killed.Status))
                                   << "): signal " << after.Signal << (after.Hung ? ", hung" : "") << "\nstdout:\n"
                                   << after.Out << "\nstderr:\n"
                                   << after.Err;
        for (const auto& [name, ref] : reference)
            ASSERT_EQ(ReadFile(dir / ("DATA/" + name)), ref) << name << " after kill " << k;
        for (const std::string& name : torn) {
            // Cut after its CR, inside its volume or before: given its line
            // end, finished, or cut off.
            std::string tail = files[name].substr(whole[name].size());
            std::string said = tail.back() == '\r' ? "COMPLETED DATA\\" + name + ": added the line end of its last record"
                               : FileEndWholeRecord(tail.data(), tail.size())
                                   ? "REPAIRED DATA\\" + name + ": completed a last record cut in its volume at a "
                                                                "4096-byte boundary, as a killed run leaves it"
                                   : "REPAIRED DATA\\" + name + ": removed an incomplete last record of " +
                                         std::to_string(tail.size()) +
                                         " bytes cut at a 4096-byte boundary, as a killed run leaves it";
            // The report wraps its lines at 80 columns, and a row that
            // ends in a blank there loses it: blanks and row ends are left
            // out of the comparison.
            auto squeezed = [](const std::string& out) {
                std::string text;
                for (char ch : out)
                    if (ch != ' ' && ch != '\n') text.push_back(ch);
                return text;
            };
            EXPECT_NE(squeezed(after.Out).find(squeezed(said)), std::string::npos)
                << "the tail of " << name << ": [" << tail << "], " << files[name].size() << " bytes\n"
                << after.Out;
            EXPECT_EQ(files[name].size() % 4096, 0u) << name;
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

// A killed process of the clock library leaves its shared memory named by
// its pid, and pids come round again: a run that gets the pid of a process
// that left only the shared memory (killed between the library's two
// removals at exit, say) still starts, converts and reports.
TEST(KillTest, ARunWithThePidOfADeadOneThatLeftItsClockMemoryStartsAllTheSame) {
    RunDir dir;
    WriteFile(dir / "DATA/Q.TXT", Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14") + "\r\n");
    RunOptions options;
    options.Args = {"/FQ.TXT", "/NE"};
    WriteFile(dir / ".keys", "");
    pid_t pid = fork();
    if (pid == 0) {
        char left[64];
        std::snprintf(left, sizeof left, "/dev/shm/faketime_shm_%ld", (long)getpid());
        int fd = open(left, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) _exit(125);
        close(fd);
        ExecProgram(dir.Path, options);
    }
    ASSERT_GT(pid, 0);
    support::ChildEnded(pid, true);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    std::string out = ReadFile(dir / ".out"), err = ReadFile(dir / ".err");
    ASSERT_NE(WEXITSTATUS(status), 125) << "the dead process's memory could not be made";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "stdout:\n" << out << "\nstderr:\n" << err;
    EXPECT_NE(out.find("ravlet: 1 record stored in 1 file"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), "\"1992-05-14\",45.250,44.125,44.875,12345\r\n");
}

// What a run killed inside a write at a 4096-byte boundary leaves, met by
// two runs of the capture started together: the one that comes second finds
// the file mended and full, so the tail is mended once, nothing is stored
// twice, and no torn record stays inside the file. A person's line of each
// length at the top moves the boundary through every place of the record
// it cuts.
TEST(KillTest, ATornRecordMetByTwoRunsAtOnceIsMendedOnce) {
    RunDir dir, other;  // the second run's reports apart, its data directory the first's
    WriteFile(other / "KVELDRIN.DEF", "\"" + dir / "DATA" + "\",0,A,B,C,D,COLOR\r\n");
    std::string capture;
    for (int i = 0; i < 160; ++i)
        capture += Quote("XYZ", std::to_string(100000 + i * 37), "45.250", "44.125", "44.875", DayText(i % 100)) + "\r\n";
    WriteFile(dir / "Q.TXT", capture);
    WriteFile(other / "Q.TXT", capture);
    RunOptions options;
    options.Args = {"/F.\\Q.TXT", "/NE"};
    RunResult full = RunProgram(dir.Path, options);
    ASSERT_EQ(full.Status, 0) << full.Out << full.Err;
    const std::string records = ReadFile(dir / "DATA/XYZ.STK");
    const size_t length = records.find("\r\n") + 2;  // every record's, here
    ASSERT_GT(records.size(), 4096u + 2 * length);
    int torn = 0;
    for (size_t shift = 0; shift < length; ++shift) {
        const std::string reference = "Notes " + std::string(shift, 'x') + "\r\n" + records;
        WriteFile(dir / "DATA/XYZ.STK", reference.substr(0, 4096));
        bool cut = reference.compare(4094, 2, "\r\n") != 0;
        StartedRun a = StartProgram(dir.Path, options), b = StartProgram(other.Path, options);
        RunResult ra = WaitProgram(a), rb = WaitProgram(b);
        ASSERT_EQ(ra.Status, 0) << "shift " << shift << "\n" << ra.Out << ra.Err;
        ASSERT_EQ(rb.Status, 0) << "shift " << shift << "\n" << rb.Out << rb.Err;
        EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), reference) << "shift " << shift;
        auto mended = [](const RunResult& r) {
            return r.Out.find("REPAIRED") != std::string::npos || r.Out.find("COMPLETED") != std::string::npos;
        };
        EXPECT_EQ((int)mended(ra) + (int)mended(rb), cut ? 1 : 0)
            << "shift " << shift << "\n" << ra.Out << "\n" << rb.Out;
        torn += cut;
    }
    EXPECT_GE(torn, (int)length - 1);
}

TEST(KillTest, AKilledRunLeavesTheFirstRecordsAndTheNextRunRepairsATornOne) { KillAndRunAgain({7, false, false}); }

TEST(KillTest, QuotesOfATimeOfDayAmongOthersIntoFilesThatHeldRecords) { KillAndRunAgain({5, false, true}); }

TEST(KillTest, ANewestFirstCaptureIntoFilesThatHeldRecords) { KillAndRunAgain({5, true, true}); }

// Two runs of one capture started together into the same files: the first
// killed, the second (which waited for it) killed after it; the next run
// leaves every file as one full run writes it.
TEST(KillTest, TwoRunsStartedTogetherBothKilledAndTheNextRunLeavesTheFullFiles) {
    KillAndRunAgain({7, false, false, true});
}

TEST(KillTest, TwoRunsStartedTogetherBothKilledIntoFilesThatHeldRecords) { KillAndRunAgain({5, true, true, true}); }

}  // namespace
