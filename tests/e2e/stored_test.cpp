// What lands in the price histories over several runs at fixed dates: a
// December capture converted in January keeps last year, and converting a
// capture again adds nothing.
#include <gtest/gtest.h>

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

}  // namespace
