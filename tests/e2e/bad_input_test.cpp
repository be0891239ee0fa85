// Bad input of every kind: no crash, no hang, bounded memory, a clear
// outcome (an exit status of 0 or 1 and the run's end on the screen), and
// nothing already stored is lost.
#include <gtest/gtest.h>

#include <dirent.h>

#include <random>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

const std::string Banner = "KvelDriN data conversion completed";
constexpr long MemoryLimitKiB = 32 * 1024;

std::string Record(const std::string& p) { return "\"1992-05-14\"," + p + "," + p + "," + p + ",100\r\n"; }

std::string Line(const std::string& sym, const std::string& p) {
    return Quote(sym, "100", p, p, p, "05/14") + "\r\n";
}

// Every .STK file of dir holds whole lines that each look like a record.
void ExpectOnlyRecords(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() < 4 || n.compare(n.size() - 4, 4, ".STK") != 0) continue;
        std::string text = ReadFile(dir + "/" + n);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << n << " ends inside a record";
            ASSERT_EQ(text[start], '"') << n;
            ASSERT_EQ(text[start + 11], '"') << n;
            start = end + 2;
        }
    }
    closedir(d);
}

class BadInputTest : public ::testing::Test {
protected:
    RunDir dir;

    // A run that must end by itself, in bounded memory, with the usual end.
    RunResult Expect(const std::vector<std::string>& args, const std::string& what, int status) {
        RunOptions options;
        options.Args = args;
        options.DeadlineSeconds = Sanitized ? 300 : 60;
        RunResult r = RunProgram(dir.Path, options);
        EXPECT_FALSE(r.Hung) << what;
        EXPECT_EQ(r.Signal, 0) << what;
        EXPECT_EQ(r.Status, status) << what << "\n" << r.Out.substr(0, 4000);
        EXPECT_NE(r.Out.find(Banner), std::string::npos) << what;
        if (!Sanitized) {
            EXPECT_LT(r.MaxRssKiB, MemoryLimitKiB) << what;
        }
        return r;
    }
};

TEST_F(BadInputTest, RandomBinaryCapture) {
    std::mt19937 random(7);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) c = (char)random();
    WriteFile(dir / "DATA/Q.TXT", bytes);
    RunOptions options;
    options.Args = {"/FQ.TXT", "/NE"};
    RunResult r = RunProgram(dir.Path, options);
    ASSERT_FALSE(r.Hung);
    EXPECT_TRUE(r.Status == 0 || r.Status == 1) << r.Status;
    EXPECT_NE(r.Out.find("END OF DATA"), std::string::npos);
    EXPECT_NE(r.Out.find(Banner), std::string::npos);
    if (!Sanitized) {
        EXPECT_LT(r.MaxRssKiB, MemoryLimitKiB);
    }
    ExpectOnlyRecords(dir / "DATA");
}

TEST_F(BadInputTest, OneLineOf100MegabytesWithoutALineEnd) {
    // A quote line that goes on and on: its first 4096 bytes are read.
    std::string line = Quote("LONG", "100", "1.000", "1.000", "1.000", "05/14");
    line.resize(100u << 20, '7');
    WriteFile(dir / "DATA/Q.TXT", Line("A", "2.000") + line);
    line.clear();
    line.shrink_to_fit();
    RunResult r = Expect({"/FQ.TXT", "/NE"}, "100 MB line", 0);
    EXPECT_EQ(ReadFile(dir / "DATA/A.STK"), Record("2.000"));
    EXPECT_EQ(ReadFile(dir / "DATA/LONG.STK"), Record("1.000"));
}

TEST_F(BadInputTest, NulBytesInLines) {
    std::string nulSymbol = Line("GO", "1.000");
    nulSymbol[2] = '\0';  // "GO\0" and then blanks: not a name for a file
    std::string nulPrice = Line("PRICE", "1.000");
    nulPrice[23] = '\0';  // "1." then NUL: the price reads as 1
    std::string nulText = std::string("text\0with\0NULs", 14) + "\r\n";
    WriteFile(dir / "DATA/Q.TXT", nulText + nulSymbol + Line("A", "2.000") + nulPrice + nulText + "\r\n");
    RunResult r = Expect({"/FQ.TXT"}, "NUL bytes", 1);
    EXPECT_NE(r.Out.find("symbol is not a file name"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/A.STK"), Record("2.000"));
    EXPECT_EQ(ReadFile(dir / "DATA/PRICE.STK"), "\"1992-05-14\",1.000,1.000,1.000,100\r\n");
    ExpectOnlyRecords(dir / "DATA");
}

struct SettingsCase {
    const char* What;
    std::string Settings;
    int Status;             // 1: the data path cannot take a record
    const char* Shown;      // on the screen, "" for nothing in particular
};

TEST_F(BadInputTest, BrokenSettingsFiles) {
    const SettingsCase cases[] = {
        // The quote runs to the line's end: all seven fields in the first.
        {"unterminated quote in field 1", "\"DATA,0,A,B,C,D,COLOR\r\n", 1, "path not found"},
        {"unterminated quote later", "DATA,0,\"A,B,C,D,COLOR\r\n", 0, ""},
        {"1 MB data directory", std::string(1 << 20, 'D') + ",0,A,B,C,D,COLOR\r\n", 1, "bad file name"},
        {"1 MB thrown-away field", "DATA,0," + std::string(1 << 20, 'x') + ",B,C,D,MONO\r\n", 0, ""},
        {"tone length 99999", "DATA,99999,A,B,C,D,COLOR\r\n", 0, ""},
        {"tone length -5", "DATA,-5,A,B,C,D,COLOR\r\n", 0, ""},
    };
    for (const SettingsCase& c : cases) {
        WriteFile(dir / "KVELDRIN.DEF", c.Settings);
        WriteFile(dir / "Q.TXT", Line("A", "1.000") + "\r\n");
        unlink((dir / "DATA/A.STK").c_str());
        RunResult r = Expect({"/F.\\Q.TXT"}, c.What, c.Status);
        if (c.Status == 0) {
            EXPECT_EQ(ReadFile(dir / "DATA/A.STK"), Record("1.000")) << c.What;
        }
        if (*c.Shown) {
            EXPECT_NE(r.Out.find(c.Shown), std::string::npos) << c.What;
        }
    }
}

TEST_F(BadInputTest, CommandLinesOf100000Characters) {
    WriteFile(dir / "DATA/Q.TXT", Line("A", "1.000") + "\r\n");
    // One capture name that long: it cannot be opened, the prompt says so.
    RunResult named = Expect({"/F" + std::string(100000, 'Q')}, "100000-character name", 2);  // that capture is not there
    EXPECT_NE(named.Out.find("cannot be opened: bad file name"), std::string::npos) << named.Out.substr(0, 2000);
    // Options and text in any order, then the capture.
    std::mt19937 random(11);
    const std::string pieces[] = {"/X", "/NE", "/$", "/F", " ", "9", ".", "E9", "-", "x", "/"};
    std::string soup;
    while (soup.size() < 100000) soup += pieces[random() % std::size(pieces)];
    RunOptions options;
    options.Args = {soup, "/FQ.TXT"};
    RunResult r = RunProgram(dir.Path, options);
    EXPECT_FALSE(r.Hung);
    EXPECT_EQ(r.Signal, 0);
    // The soup holds "/$" and no charting program is in reach: the failed
    // start is the status.
    EXPECT_EQ(r.Status, 3);
    if (!Sanitized) {
        EXPECT_LT(r.MaxRssKiB, MemoryLimitKiB);
    }
}

}  // namespace
