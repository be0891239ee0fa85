// Targets that cannot take a record: each such record is reported as not
// stored, every other record is stored, and the run ends with status 1.
#include <gtest/gtest.h>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

// Gives the stored form of a quote made by Line with the same price: that price three times, then
// volume 100. The date and volume here must stay in step with Line's "05/14" and "100", or the
// file comparisons fail.
std::string Record(const std::string& p) { return "\"1992-05-14\"," + p + "," + p + "," + p + ",100\r\n"; }

std::string Line(const std::string& sym, const std::string& p) {
    return Quote(sym, "100", p, p, p, "05/14") + "\r\n";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class FaultTest : public ::testing::Test {
protected:
    RunDir dir;
};

TEST_F(FaultTest, FullDiskReadOnlyFileAndDirectoryLoseOnlyTheirOwnRecords) {
    // Access rights count for the run, so that a read-only file stays
    // read-only for a test that runs as root.
    ASSERT_EQ(symlink("/dev/full", (dir / "DATA/FULL.STK").c_str()), 0);
    // The old price 7.000 differs from the 1.000 in the capture, so both an overwrite and an
    // append would show. The file must be written before the chmod takes the write permission
    // away.
    WriteFile(dir / "DATA/RO.STK", Record("7.000"));
    chmod((dir / "DATA/RO.STK").c_str(), 0444);
    mkdir((dir / "DATA/DIR.STK").c_str(), 0755);
    std::string capture = "header\r\n";
    // Seven records: GOOD and FULL come twice, and good targets follow bad ones, so a run that
    // gave up at the first failure would miss the second GOOD and OTHER.
    for (const char* sym : {"GOOD", "FULL", "RO", "DIR", "GOOD", "OTHER", "FULL"}) capture += Line(sym, "1.000");
    capture += "\r\n";
    WriteFile(dir / "DATA/Q.TXT", capture);

    RunOptions options;
    options.Args = {"/FQ.TXT"};
    options.WithoutRootRights = true;
    RunResult r = RunProgram(dir.Path, options);
    ASSERT_FALSE(r.Hung);
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/GOOD.STK"), Record("1.000") + Record("1.000"));
    EXPECT_EQ(ReadFile(dir / "DATA/OTHER.STK"), Record("1.000"));
    EXPECT_EQ(ReadFile(dir / "DATA/RO.STK"), Record("7.000"));  // what it held, no more
    EXPECT_EQ(Count(r.Out, "NOT STORED DATA\\FULL.STK: disk full"), 2u) << r.Out;
    EXPECT_EQ(Count(r.Out, "NOT STORED DATA\\RO.STK: permission denied"), 1u) << r.Out;
    EXPECT_EQ(Count(r.Out, "NOT STORED DATA\\DIR.STK is a folder, not a file"), 1u) << r.Out;
    EXPECT_EQ(Count(r.Out, "Updating file DATA\\GOOD.STK"), 2u);
    // Two for FULL, one for RO and one for DIR make 4; the other three of the seven are stored.
    EXPECT_NE(r.Out.find("4 records could not be stored"), std::string::npos) << r.Out;
}

struct LostCase {
    const char* Name;
    const char* Settings;  // the data directory cannot take any record
    const char* Reason;
};

TEST_F(FaultTest, NoDataDirectoryLosesEveryRecordAndSaysWhy) {
    const LostCase cases[] = {
        {"missing directory", "NODATA,0,A,B,C,D,COLOR\r\n", "NOT STORED NODATA\\A.STK: path not found"},
        {"unmapped drive", "Q:\\DATA,0,A,B,C,D,COLOR\r\n", "NOT STORED Q:\\DATA\\A.STK: drive Q: not mapped: set RAVLET_DRIVE_Q"},
    };
    // Both cases share one directory, so each writes its own settings before the run.
    for (const LostCase& c : cases) {
        WriteFile(dir / "KVELDRIN.DEF", c.Settings);
        WriteFile(dir / "Q.TXT", Line("A", "1.000") + Line("A", "2.000") + "\r\n");
        RunOptions options;
        // The ".\" takes the capture from the current folder; a bare name would be looked up in
        // the data directory, which is unusable here.
        options.Args = {"/F.\\Q.TXT"};
        RunResult r = RunProgram(dir.Path, options);
        ASSERT_FALSE(r.Hung) << c.Name;
        EXPECT_EQ(r.Status, 1) << c.Name << r.Out;
        EXPECT_EQ(Count(r.Out, c.Reason), 2u) << c.Name << r.Out;
        EXPECT_NE(r.Out.find("2 records could not be stored"), std::string::npos) << c.Name;
        EXPECT_EQ(Count(r.Out, "Updating file"), 0u) << c.Name;
    }
}

}  // namespace
