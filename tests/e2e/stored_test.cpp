// What lands in the price histories over several runs at fixed dates: a
// December capture converted in January keeps last year, and converting a
// capture again adds nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

TEST(StoredTest, ADecemberCaptureConvertedInJanuaryAndAgainLandsOnce) {
    RunDir dir;
    std::string capture = "QUOTES 12/29-12/31\r\n";
    for (const char* day : {"12/29", "12/30", "12/31"}) {
        capture += Quote("XYZ", "1000", "45.250", "44.125", "44.875", day) + "\r\n";
        capture += Quote("PRN", "2000", "9.875", "9.500", "9.750", day) + "\r\n";
    }
    capture += Quote("XYZ", "500", "46.000", "45.000", "45.500", "10:15") + "\r\n";
    WriteFile(dir / "Q.TXT", capture);
    RunOptions o;
    o.Args = {"/F.\\Q.TXT", "/NE"};
    o.FakeTime = "@2027-01-04 09:30:00";

    RunResult first = RunProgram(dir.Path, o);
    ASSERT_EQ(first.Status, 0) << first.Out;
    std::map<std::string, std::string> files = StkFilesIn(dir / "DATA");
    EXPECT_EQ(files["XYZ.STK"],
              "\"2026-12-29\",45.250,44.125,44.875,1000\r\n\"2026-12-30\",45.250,44.125,44.875,1000\r\n"
              "\"2026-12-31\",45.250,44.125,44.875,1000\r\n\"2027-01-04\",46.000,45.000,45.500,500\r\n");
    EXPECT_EQ(files["PRN.STK"],
              "\"2026-12-29\",9.875,9.500,9.750,2000\r\n\"2026-12-30\",9.875,9.500,9.750,2000\r\n"
              "\"2026-12-31\",9.875,9.500,9.750,2000\r\n");
    EXPECT_NE(first.Out.find("WARNING DATA\\PRN.STK: DOS takes this name for a device"), std::string::npos)
        << first.Out;

    // The same capture again, later that day (a retry after a failed
    // hand-over): every file byte for byte as it was.
    o.FakeTime = "@2027-01-04 17:45:00";
    RunResult again = RunProgram(dir.Path, o);
    EXPECT_EQ(again.Status, 0) << again.Out;
    EXPECT_EQ(StkFilesIn(dir / "DATA"), files);
    EXPECT_NE(again.Out.find("7 records already stored, not appended again"), std::string::npos) << again.Out;

    // The next day the quote of a time of day is dated that day: it is new.
    o.FakeTime = "@2027-01-05 09:30:00";
    RunResult next = RunProgram(dir.Path, o);
    EXPECT_EQ(next.Status, 0) << next.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), files["XYZ.STK"] + "\"2027-01-05\",46.000,45.000,45.500,500\r\n");
    EXPECT_EQ(ReadFile(dir / "DATA/PRN.STK"), files["PRN.STK"]);
}

// A capture saved at 23:57 and converted at 23:58, then again at 00:02:
// its time-of-day quote is dated the day it was saved both times. The file
// times are the real ones here (NO_FAKE_STAT), set to that evening.
TEST(StoredTest, ACaptureConvertedBeforeAndAfterMidnightLandsOnce) {
    RunDir dir;
    WriteFile(dir / "Q.TXT", "QUOTES\r\n" + Quote("XYZ", "500", "46.000", "45.000", "45.500", "10:15") + "\r\n" +
                                 Quote("XYZ", "400", "45.000", "44.000", "44.500", "01/04") + "\r\n");
    std::tm evening{};
    evening.tm_year = 2027 - 1900;
    evening.tm_mday = 4;
    evening.tm_hour = 23;
    evening.tm_min = 57;
    evening.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&evening), 0}, {std::mktime(&evening), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "Q.TXT").c_str(), times, 0), 0);
    RunOptions o;
    o.Args = {"/F.\\Q.TXT", "/NE"};
    o.Env = {"NO_FAKE_STAT=1"};
    o.FakeTime = "@2027-01-04 23:58:00";
    RunResult first = RunProgram(dir.Path, o);
    ASSERT_EQ(first.Status, 0) << first.Out;
    std::string held = "\"2027-01-04\",46.000,45.000,45.500,500\r\n\"2027-01-04\",45.000,44.000,44.500,400\r\n";
    EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), held);
    EXPECT_EQ(first.Out.find("the day Q.TXT was saved"), std::string::npos) << first.Out;

    o.FakeTime = "@2027-01-05 00:02:00";
    RunResult again = RunProgram(dir.Path, o);
    EXPECT_EQ(again.Status, 0) << again.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), held);
    EXPECT_NE(again.Out.find("2 records already stored, not appended again"), std::string::npos) << again.Out;
    EXPECT_NE(again.Out.find("time-of-day quotes dated 2027-01-04, the day Q.TXT was saved"), std::string::npos)
        << again.Out;
}

}  // namespace
