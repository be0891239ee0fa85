#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "base/dateseam.h"
#include "base/datetext.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/cp437.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "console/signals.h"
#include "console/signalsseam.h"
#include "console/tone.h"
#include "console/toneseam.h"
#include "conversion/convert.h"
#include "dos/readline.h"
#include "support/capture_line.h"
#include "support/child.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The screen holds code page 437 bytes, where C4 is a horizontal line. Rows converts its texts to
// UTF-8, so the arrow can be compared with what ScreenRowUtf8 returns.
const std::string Arrow = " \xC4\xC4\xC4\xC4\xC4> ";
const std::string Eight(8, ' ');

struct ConvertTest : ::testing::Test {
    std::string Root;  // a private folder, so that nothing can escape into a shared one
    std::string Dir;   // host directory in Root, also the data directory
    std::string Data;  // Dir with its trailing separator
    std::vector<ToneEvent> ToneLog;
    ConvertResult Result;  // of the last run

    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        // With each palette entry equal to its index, the colour numbers checked below are the
        // ones the conversion asks for.
        for (int i = 0; i < 32; ++i) Palette[i] = (int16_t)i;
        ErrorStage = StageConvert;
        // Chosen so that the logged tones can be checked: each must carry Ticks 2.
        BeepTicks = 2;
        RecordTonesForTests(&ToneLog);
        SetDateForTests("05-14-1992");
        // Longer reports scroll in the text window; without the kept rows, Shown would lose their
        // beginning.
        KeepScrolledRowsForTests(true);
        Root = support::MakeTempDir("convert");
        Dir = Root + "/data";
        ASSERT_TRUE(fs::create_directory(Dir));
        Data = Dir + "/";
    }
    void TearDown() override {
        SetDateForTests("");
        // The recorder holds the address of this fixture's ToneLog and must let go of it before
        // the fixture is destroyed.
        RecordTonesForTests(nullptr);
        KeepScrolledRowsForTests(false);
        Screen.ScrolledOut.clear();
        support::RemoveTree(Root);
    }

    // A capture saved at noon of the run's day, unless a test says otherwise.
    std::string Capture(const std::string& bytes) {
        std::string path = Dir + "/CAPTURE.TXT";
        std::ofstream(path, std::ios::binary) << bytes;
        std::string today = DateText();  // MM-DD-YYYY
        std::tm noon{};
        noon.tm_year = std::stoi(today.substr(6)) - 1900;
        noon.tm_mon = std::stoi(today.substr(0, 2)) - 1;
        noon.tm_mday = std::stoi(today.substr(3, 2));
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        timespec times[2] = {{std::mktime(&noon), 0}, {std::mktime(&noon), 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    }
    void Run(const std::string& bytes, float echo = -1, float factor = 1) {
        Result = CONVERT(Capture(bytes), Data, echo, factor);
    }
    std::string Stk(const std::string& name) {
        std::ifstream in(Dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names in the data directory other than the capture.
    std::vector<std::string> Written() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(Dir))
            if (e.path().filename() != "CAPTURE.TXT") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The rows a sequence of PutLine texts fills from column 1: a text takes as
// many rows as it needs, 80 columns each; trailing blanks trimmed.
std::vector<std::string> Rows(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    for (const auto& line : lines) {
        size_t at = 0;
        // The body runs once even for an empty text, which still takes a row. A text of exactly 80
        // characters takes one row and one of 81 takes two, as PutLine adds no blank row after a
        // full one.
        do {
            std::string row = line.substr(at, 80);
            // For a row of blanks the search returns npos, and npos + 1 wraps to 0, so the whole
            // row is erased.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(Cp437ToUtf8(row));
            at += 80;
        } while (at < line.size());
    }
    return rows;
}

// What the text window has shown, scrolled-out rows first, up to its last
// non-blank row.
std::vector<std::string> Shown() {
    std::vector<std::string> rows = Screen.ScrolledOut;
    // Rows 8 to 24 are the window a run writes in. Blank rows between texts are kept, since an
    // empty capture line is shown as one; only those after the last text are dropped.
    for (int r = 8; r <= 24; ++r) rows.push_back(ScreenRowUtf8(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

TEST_F(ConvertTest, WorkedExamplesGiveTheirRecordsByteForByte) {
    Run("\r\n" + Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14") + "\r\n");
    EXPECT_EQ(Stk("XYZ.STK"), "\"1992-05-14\",45.250,44.125,44.875,12345\r\n");

    // The factor of 100 turns 1234 into 123400, and the blank in the symbol becomes an underscore
    // in the file name. In a line whose first price has one digit before the point, 10.125 is too
    // wide and gets a % in front; the XYZ line, with two digits throughout, has none.
    Run("\r\n" + Quote("ABC D", "1234", "9.875", "9.500", "10.125", "15:42") + "\r\n", -1, 100);
    EXPECT_EQ(Stk("ABC_D.STK"), "\"1992-05-14\",9.875,9.500,%10.125,123400\r\n");
    EXPECT_EQ(Written(), (std::vector<std::string>{"ABC_D.STK", "XYZ.STK"}));
    EXPECT_EQ(Result.RecordsStored, 1);
    EXPECT_EQ(Result.RecordsLost, 0);
}

TEST_F(ConvertTest, ADosDataPathOnAMappedDrive) {
    // The variable maps drive Q: to the host directory. The record must land there, while the
    // messages keep the DOS spelling the caller passed.
    setenv("RAVLET_DRIVE_Q", Dir.c_str(), 1);
    fs::create_directory(Dir + "/DATA");
    std::string q = Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14");
    Capture(q + "\r\n");
    Result = CONVERT("Q:\\CAPTURE.TXT", "Q:\\DATA\\", -1, 1);
    // The environment belongs to the whole process, so the mapping is removed before any later
    // test can see it.
    unsetenv("RAVLET_DRIVE_Q");
    EXPECT_EQ(Stk("DATA/XYZ.STK"), "\"1992-05-14\",45.250,44.125,44.875,12345\r\n");
    EXPECT_EQ(Shown(), Rows({q, "Updating file Q:\\DATA\\XYZ.STK:  " + q,
                             Eight + "\"1992-05-14\",45.250,44.125,44.875,12345", Arrow + "Q:\\DATA\\XYZ.STK",
                             "END OF DATA"}));
}

TEST_F(ConvertTest, EchoShowsTheCaptureAndEachRecordInItsColours) {
    std::string q1 = Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14");
    std::string q2 = Quote("XYZ", "100", "46.000", "45.500", "45.750", "05/15");
    // The line right after a record is read only to see whether it is another quote. If it is, it
    // appears just in its report, like q2; if not, it is dropped from the echo. The line after
    // that is shown again.
    Run("CIM capture\r\n" + q1 + "\r\n" + q2 + "\r\nskipped after a record\r\nshown\r\n");

    std::string target = Data + "XYZ.STK";
    std::string r1 = "\"1992-05-14\",45.250,44.125,44.875,12345";
    std::string r2 = "\"1992-05-15\",46.000,45.500,45.750,100";
    EXPECT_EQ(Stk("XYZ.STK"), r1 + "\r\n" + r2 + "\r\n");
    EXPECT_EQ(Shown(), Rows({"CIM capture", q1, "Updating file " + target + ":  " + q1, Eight + r1,
                             Arrow + target, "Updating file " + target + ":  " + q2, Eight + r2,
                             Arrow + target, "shown", "END OF DATA"}));

    // Colours by row: before the first record 15, the report 0 with its
    // record text and arrow 15, lines after a record 0; background 3.
    std::vector<int> fg;
    // (The target's path, in TMPDIR, may take more than one row.)
    int rowsOfUpdate = (int)Rows({"Updating file " + target + ":  " + q1}).size();
    int rowsOfArrow = (int)Rows({Arrow + target}).size();
    fg.push_back(15);                                   // CIM capture
    fg.push_back(15);                                   // q1 as read
    for (int record = 0; record < 2; ++record) {
        for (int i = 0; i < rowsOfUpdate; ++i) fg.push_back(0);
        fg.push_back(15);                               // record
        for (int i = 0; i < rowsOfArrow; ++i) fg.push_back(15);
    }
    fg.push_back(0);                                    // shown
    fg.push_back(0);                                    // END OF DATA
    // The loop below takes list entry i to be screen row 8 + i, which holds only while nothing has
    // scrolled out.
    ASSERT_TRUE(Screen.ScrolledOut.empty());
    for (size_t i = 0; i < fg.size(); ++i) {
        EXPECT_EQ(CellAt(8 + (int)i, 1).Fg, fg[i]) << "row " << 8 + i;
        EXPECT_EQ(CellAt(8 + (int)i, 1).Bg, 3) << "row " << 8 + i;
    }
    EXPECT_EQ(CellAt(24, 80).Bg, 3);  // the whole window was cleared in 3
    // Row 10 is the first report, after the header and q1. "Updating file " is 14 characters long,
    // so the path starts in column 15.
    EXPECT_EQ(CellAt(10, 1 + 14).Fg, 0);  // the target file name
    // After a run the last colour stays in force, while the text window is opened to the whole
    // screen again.
    EXPECT_EQ(Screen.Fg, 0);
    EXPECT_EQ(Screen.WinTop, 1);
    EXPECT_EQ(Screen.WinBottom, 25);
    EXPECT_EQ(ToneLog.size(), 2u);
    for (auto& t : ToneLog) {
        EXPECT_EQ(t.Freq, 16000);
        EXPECT_EQ(t.Ticks, 2);
    }
}

// The report names each record's file as its line spells the symbol, in
// whatever case, and whatever the first part of the names the data path
// gives; the records all go to the file the first spelling made.
TEST_F(ConvertTest, EachReportNamesTheFileAsItsLineSpellsTheSymbol) {
    for (std::string prefix : {"", "pre", "PRE"}) {
        SCOPED_TRACE("prefix '" + prefix + "'");
        ResetScreen();
        Screen.ScrolledOut.clear();
        const std::string data = Data + prefix;
        std::vector<std::string> lines, shown;
        std::string records;
        int day = 10;  // days before the capture's, 1992-05-14
        for (const char* symbol : {"xyz", "XYZ", "Xyz", "ABC"}) {
            std::string date = "05/" + std::to_string(day);
            lines.push_back(Quote(symbol, "100", "1.000", "1.000", "1.000", date));
            std::string record = "\"1992-05-" + std::to_string(day++) + "\",1.000,1.000,1.000,100";
            std::string target = data + symbol + ".STK";
            for (auto row : {"Updating file " + target + ":  " + lines.back(), Eight + record, Arrow + target})
                shown.push_back(row);
            if (std::string(symbol) != "ABC") records += record + "\r\n";
        }
        // One after another: only the first is shown as read, each the
        // line after a record before it.
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        Result = CONVERT(Capture(bytes), data, -1, 1);
        shown.insert(shown.begin(), lines[0]);
        shown.push_back("END OF DATA");
        EXPECT_EQ(Shown(), Rows(shown));
        EXPECT_EQ(Stk(prefix + "xyz.STK"), records);
        EXPECT_EQ(Result.RecordsStored, 4);
        for (const auto& name : Written()) std::remove((Dir + "/" + name).c_str());
    }
}

TEST_F(ConvertTest, EchoOffShowsOneDotPerRecordThenTheEnd) {
    std::string q = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14");
    // The three quotes are equal, yet each is stored: a repeat inside one capture is not taken as
    // already stored. The other lines leave no trace without the echo.
    Run("noise\r\n" + q + "\r\n" + q + "\r\nmore noise\r\n" + q + "\r\n", 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"...END OF DATA"}));
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(CellAt(8, c).Fg, 0);
    EXPECT_EQ(CellAt(8, 4).Fg, 0);
    EXPECT_EQ(Result.RecordsStored, 3);
    EXPECT_EQ(ToneLog.size(), 3u);
}

TEST_F(ConvertTest, NothingToConvert) {
    Run("");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"END OF DATA"}));
    // END OF DATA keeps colour 15 when no record came before it; after a record it appears in 0.
    EXPECT_EQ(CellAt(8, 1).Fg, 15);
    EXPECT_EQ(CursorRow(), 9);

    ResetScreen();
    KeepScrolledRowsForTests(true);
    // The third line looks like a quote with a price, but its first point is in column 2, so it is
    // only echoed.
    Run("first line\r\n\r\nA.B   12 45.250\r\nlast\r\n");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"first line", "", "A.B   12 45.250", "last", "END OF DATA"}));
    for (int r = 8; r <= 12; ++r) EXPECT_EQ(CellAt(r, 1).Fg, 15) << r;
    EXPECT_EQ(Screen.Fg, 15);
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(ToneLog.empty());
}

TEST_F(ConvertTest, LeadingBlanksAreCountedForTheTestAndRemovedForTheFields) {
    // The quote text has the point of its first price in column 20; three
    // blanks before it bring that point to column 23 of the line as read.
    std::string text;
    Place(text, 1, "ABC");
    Place(text, 10, "1234", 8);
    PlacePrice(text, 20, "1.500");
    PlacePrice(text, 30, "2.250");
    PlacePrice(text, 40, "3.000");
    Place(text, 63, "05/14");
    std::string line = "   " + text;
    ASSERT_EQ(line.find('.'), 22u);
    // Both lines carry the same fields, but only the indented one has its first point in column
    // 23, so one record results. Its report shows the text without the leading blanks.
    Run(text + "\r\n" + line + "\r\n");

    std::string record = "\"1992-05-14\",1.500,2.250,3.000,1234";
    EXPECT_EQ(Stk("ABC.STK"), record + "\r\n");
    EXPECT_EQ(Shown(), Rows({text, line, "Updating file " + Data + "ABC.STK:  " + text, Eight + record,
                             Arrow + Data + "ABC.STK", "END OF DATA"}));
}

TEST_F(ConvertTest, TheFirstPointDecidesWhateverElseTheLineHolds) {
    std::string dotInSymbol = Quote("X.Y", "1", "1.000", "1.000", "1.000", "05/14");
    // The symbol field is the first seven columns, so seven of the dashes name the file. All the
    // fields further right are read as zero.
    std::string odd = std::string(22, '-') + ".x";  // first point in 23, nothing else of a quote
    // X.Y has a well-placed price in column 23 as well, but the point in its symbol comes first
    // and rules the line out.
    Run(dotInSymbol + "\r\n" + odd + "\r\n", 0);
    EXPECT_EQ(Written(), (std::vector<std::string>{"-------.STK"}));
    // Ending before column 63, it passes only "/" and the year to the date.
    EXPECT_EQ(Stk("-------.STK"), "\"1992-0-0  \",0.000,0.000,0.000,0\r\n");
}

// When is the field as it stands in the quote line, Today is MM-DD-YYYY, and Date is the ten
// characters expected in the record.
struct DateCase {
    const char* When;
    const char* Today;
    const char* Date;
};

TEST_F(ConvertTest, DatesComeFromTheLineOrFromTodayForATimeOfDay) {
    // A time of day takes today's date. A month and day take the year that puts them no more than
    // a day after today: on 01-02-2003, 12/31 would be far ahead in 2003 and so becomes
    // 2002-12-31.
    const DateCase cases[] = {
        {"05/14", "05-14-1992", "1992-05-14"},
        {"15:42", "05-14-1992", "1992-05-14"},
        {"09:30", "01-02-2003", "2003-01-02"},
        {"12/31", "01-02-2003", "2002-12-31"},
        {"5/14", "05-14-1992", "1992-05-14"},
        {"", "05-14-1992", "1992-0-0  "},
    };
    for (const auto& c : cases) {
        SetDateForTests(c.Today);
        // Several cases give the very same record; a file left from the case before would make it
        // count as already stored.
        fs::remove(Dir + "/D.STK");
        Run(Quote("D", "1", "1.000", "1.000", "1.000", c.When) + "\r\n", 0);
        EXPECT_EQ(Stk("D.STK"), std::string("\"") + c.Date + "\",1.000,1.000,1.000,1\r\n") << c.When;
    }
}

TEST_F(ConvertTest, AShortLineGivesZeroForWhatItLacksAndTheFactorScalesTheVolume) {
    // The cut falls right after the first price, whose point is in column 23 and last digit in
    // column 26. The volume lies before the cut and is still scaled, 1234 * 100; the other two
    // prices and the date are gone.
    std::string line = Quote("SHORT", "1234", "2.500", "1.000", "1.000").substr(0, 26);
    Run(line + "\r\n", 0, 100);
    EXPECT_EQ(Stk("SHORT.STK"), "\"1992-0-0  \",2.500,0.000,0.000,123400\r\n");
}

// A number beyond a 32-bit float is a failing step: its variable keeps the
// value of the quote before (0 for the run's first), so no record holds an
// infinity and the fields keep their widths.
TEST_F(ConvertTest, ANumberBeyondAFloatKeepsThePreviousQuotesValue) {
    Run(Quote("BIG", "1D39", "9999.E99", "1.E39", "1.500", "05/14") + "\r\n" +
            Quote("BIG", "12345", "45.250", "44.125", "44.875", "05/14") + "\r\n" +
            Quote("BIG", "1D39", "9999.E99", "5.E38", "44.500", "05/15") + "\r\n" +
            Quote("BIG", "2", "-1.E40", "43.000", "1.E39", "05/13") + "\r\n",
        0);
    EXPECT_EQ(Stk("BIG.STK"),
              "\"1992-05-14\",0.000,0.000,1.500,0\r\n"
              "\"1992-05-14\",45.250,44.125,44.875,12345\r\n"
              "\"1992-05-15\",45.250,44.125,44.500,12345\r\n"
              "\"1992-05-13\",45.250,43.000,44.500,2\r\n");
    EXPECT_EQ(Result.RecordsStored, 4);
    EXPECT_EQ(LastErrorCode, ErrOverflow);
    // The volume's product with the factor counts, not the field alone.
    Run(Quote("FAC", "5", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
            Quote("FAC", "4000000", "2.000", "2.000", "2.000", "05/14") + "\r\n",
        0, 1e32f);
    std::string fac = Stk("FAC.STK");
    size_t firstEnd = fac.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    std::string first = fac.substr(0, firstEnd), second = fac.substr(firstEnd + 2);
    EXPECT_EQ(first.substr(0, 31), "\"1992-05-14\",1.000,1.000,1.000,") << fac;
    EXPECT_EQ(second, "\"1992-05-14\",2.000,2.000,2.000," + first.substr(31) + "\r\n") << fac;
    EXPECT_EQ(fac.find("INF"), std::string::npos) << fac;
}

TEST_F(ConvertTest, TheLastLineIsConvertedWithOrWithoutItsLineEnd) {
    std::string q1 = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14");
    std::string q2 = Quote("XYZ", "2", "2.000", "2.000", "2.000", "05/15");
    std::string r1 = "\"1992-05-14\",1.000,1.000,1.000,1", r2 = "\"1992-05-15\",2.000,2.000,2.000,2";
    std::string target = Data + "XYZ.STK";
    // The capture ends in turn with no line end, with both characters, and with each of them
    // alone. None of these may lose the last record or add an empty line to the echo.
    for (const char* end : {"", "\r\n", "\n", "\r"}) {
        // Without this the second pass would find both records already stored and show a different
        // report.
        fs::remove(Dir + "/XYZ.STK");
        ResetScreen();
        Screen.ScrolledOut.clear();
        Run(q1 + "\r\n" + q2 + end);
        EXPECT_EQ(Stk("XYZ.STK"), r1 + "\r\n" + r2 + "\r\n") << "end " << (int)std::string(end).size();
        // The second quote line comes straight after a record: read there,
        // shown only in its report.
        EXPECT_EQ(Shown(), Rows({q1, "Updating file " + target + ":  " + q1, Eight + r1, Arrow + target,
                                 "Updating file " + target + ":  " + q2, Eight + r2, Arrow + target,
                                 "END OF DATA"}));
    }
    // Alone in the file.
    fs::remove(Dir + "/XYZ.STK");
    Run(q1, 0);
    EXPECT_EQ(Stk("XYZ.STK"), r1 + "\r\n");
}

TEST_F(ConvertTest, LineEndsOfAnyKindGiveTheSameRun) {
    std::string q1 = Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14");
    std::string q2 = Quote("ABC D", "1234", "9.875", "9.500", "10.125", "15:42");
    std::vector<std::string> lines = {"header", "", q1, "between", "", q2, "after", ""};
    std::string firstStk, firstAbc;
    std::vector<std::string> firstShown;
    // CR LF has to count as one line end, while two CRs in a row, as an empty line gives here,
    // count as two. A mistake in either shows up as a different number of blank rows.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string bytes;
        for (auto& l : lines) bytes += l + end;
        fs::remove(Dir + "/XYZ.STK");
        fs::remove(Dir + "/ABC_D.STK");
        ResetScreen();
        Screen.ScrolledOut.clear();
        Run(bytes);
        EXPECT_EQ(Stk("XYZ.STK"), "\"1992-05-14\",45.250,44.125,44.875,12345\r\n");
        EXPECT_EQ(Stk("ABC_D.STK"), "\"1992-05-14\",9.875,9.500,%10.125,1234\r\n");
        // The first pass sets the reference for the other two; its content is checked after the
        // loop.
        if (firstShown.empty()) {
            firstShown = Shown();
        } else {
            EXPECT_EQ(Shown(), firstShown) << "end " << (int)std::string(end)[0];
        }
    }
    // "between" comes straight after a record and is not shown; the empty
    // line after it is.
    std::string t1 = Data + "XYZ.STK", t2 = Data + "ABC_D.STK";
    EXPECT_EQ(firstShown, Rows({"header", "", q1, "Updating file " + t1 + ":  " + q1,
                                Eight + "\"1992-05-14\",45.250,44.125,44.875,12345", Arrow + t1, "", q2,
                                "Updating file " + t2 + ":  " + q2,
                                Eight + "\"1992-05-14\",9.875,9.500,%10.125,1234", Arrow + t2, "",
                                "END OF DATA"}));
}

TEST_F(ConvertTest, ConvertingTwiceAddsNothing) {
    std::string q = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14");
    std::string r = "\"1992-05-14\",1.000,1.000,1.000,1";
    std::string bytes = q + "\r\n";
    Run(bytes, 0);
    // There is no screen reset between the runs. CONVERT clears its window itself, so Shown holds
    // the second run alone, with = as the mark of a record already stored.
    Run(bytes, 0);
    EXPECT_EQ(Stk("XYZ.STK"), r + "\r\n");
    EXPECT_EQ(Result.RecordsStored, 0);  // counts the last run only
    EXPECT_EQ(Result.RecordsAlready, 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"=END OF DATA", "1 record already stored, not appended again"}));
    EXPECT_EQ(ToneLog.size(), 1u);  // of the first run's record

    ResetScreen();
    Screen.ScrolledOut.clear();
    Run(bytes);
    EXPECT_EQ(Shown(), Rows({q, "ALREADY STORED " + Data + "XYZ.STK", Eight + r, "END OF DATA",
                             "1 record already stored, not appended again"}));
    // (The target's path, in TMPDIR, may take more than one row.)
    int rowsOfAlready = (int)Rows({"ALREADY STORED " + Data + "XYZ.STK"}).size();
    EXPECT_EQ(CellAt(9, 1).Fg, 0);
    // The ALREADY STORED row is in colour 0, and the record under it in 15, the colour a stored
    // record has too.
    EXPECT_EQ(CellAt(9 + rowsOfAlready, 1).Fg, 15);
}

// The repeat rule over whole runs: a capture converted again adds nothing,
// a later capture adds only what is new, repeats in one capture all go in.
TEST_F(ConvertTest, ARecordItsFileHeldBeforeTheRunIsNotAppendedAgain) {
    auto line = [](const char* sym, const char* vol, const char* when) {
        return Quote(sym, vol, "1.000", "1.000", "1.000", when) + "\r\n";
    };
    // AAA appears twice with the same values on purpose: the rule counts copies instead of just
    // asking whether a record is present.
    std::string day1 = line("AAA", "1", "05/12") + line("BBB", "2", "05/12") + line("AAA", "1", "05/12");
    // The 10:15 quote takes the test date, so it is stored under 1992-05-14 like the 05/14 lines
    // of day3. Its volume of 5 keeps it distinct from them.
    std::string day2 = "noise\r\n" + line("AAA", "3", "05/13") + line("BBB", "4", "05/13") + line("AAA", "5", "10:15");
    std::string day3 = line("AAA", "6", "05/14") + line("CCC", "7", "05/14");

    // The same capture twice: the files byte for byte as after the first.
    Run(day1 + day2, 0);
    EXPECT_EQ(Result.RecordsStored, 6);  // the equal lines of one capture both
    std::string aaa = Stk("AAA.STK"), bbb = Stk("BBB.STK");
    EXPECT_EQ(aaa,
              "\"1992-05-12\",1.000,1.000,1.000,1\r\n\"1992-05-12\",1.000,1.000,1.000,1\r\n"
              "\"1992-05-13\",1.000,1.000,1.000,3\r\n\"1992-05-14\",1.000,1.000,1.000,5\r\n");
    ResetScreen();
    Run(day1 + day2, 0);
    EXPECT_EQ(Stk("AAA.STK"), aaa);
    EXPECT_EQ(Stk("BBB.STK"), bbb);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"======END OF DATA", "6 records already stored, not appended again"}));
    EXPECT_EQ(Result.RecordsAlready, 6);
    EXPECT_EQ(Result.RecordsLost, 0);

    // A capture with one more day: only that day goes in.
    ResetScreen();
    Run(day1 + day2 + day3, 0);
    // Six marks for the records of the first two days, then a dot for each of the two new ones.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"======..END OF DATA", "6 records already stored, not appended again"}));
    EXPECT_EQ(Result.RecordsStored, 2);
    EXPECT_EQ(Stk("AAA.STK"), aaa + "\"1992-05-14\",1.000,1.000,1.000,6\r\n");
    EXPECT_EQ(Stk("CCC.STK"), "\"1992-05-14\",1.000,1.000,1.000,7\r\n");

    // One copy more in the capture than the file holds: that copy goes in.
    Run(day1 + line("AAA", "1", "05/12"), 0);
    EXPECT_EQ(Result.RecordsStored, 1);
    // The file holds two copies of the AAA record of 05/12 and the capture three, so two are
    // matched and the third is appended. With the BBB record that makes 3 already stored and 1
    // new.
    EXPECT_EQ(Result.RecordsAlready, 3);
    EXPECT_EQ(Stk("AAA.STK"), aaa + "\"1992-05-14\",1.000,1.000,1.000,6\r\n\"1992-05-12\",1.000,1.000,1.000,1\r\n");
}

// Quote lines of one symbol, one a day, from the day `from` days before
// 1992-05-14 back (newest first) or forth, `days` of them.
std::string Days(const char* symbol, int from, int days, bool newestFirst) {
    using namespace std::chrono;
    std::string capture = "QUOTES\r\n";
    for (int i = 0; i < days; ++i) {
        // For from 20 and days 40 both orders cover the same days, 20 to 59 back: newest first
        // counts up from 20, the other way starts at 20 + 40 - 1 - 0 = 59 and counts down.
        int back = newestFirst ? from + i : from + days - 1 - i;
        // Calendar arithmetic crosses months and years: 299 days back is 1991-07-20. The line
        // carries only month and day, so the conversion must find the earlier year itself. Keep
        // the span under a year, or a month and day would stand for two dates.
        year_month_day d{sys_days{1992y / May / 14} - std::chrono::days{back}};
        char when[8], volume[16];
        std::snprintf(when, sizeof when, "%02u/%02u", (unsigned)d.month(), (unsigned)d.day());
        // The volume follows from the day, so a day has the same record in every capture that
        // holds it, and no two days of one symbol look alike.
        std::snprintf(volume, sizeof volume, "%d", 100 + back);
        capture += Quote(symbol, volume, "1.000", "1.000", "1.000", when) + "\r\n";
    }
    return capture;
}

// Captures converted in turn, then all of them again: the second round
// appends nothing, whatever the order of the dates in the captures and the
// files.
TEST_F(ConvertTest, ConvertingAgainAddsNothingInAnyOrderOfDates) {
    struct Case {
        std::string Name;
        std::vector<std::string> Captures;
        long Stored;  // by the first round
    };
    // Stored is the number of quote lines in the captures of a case, such as 1 + 30 = 31 or two
    // symbols of 75 days = 150. A smaller sum would mean that a new record was taken for an old
    // one.
    const Case cases[] = {
        {"a time of day, then 30 older days",
         {Quote("XYZ", "5", "2.000", "2.000", "2.000", "10:30") + "\r\n" + Days("XYZ", 1, 30, true)}, 31},
        {"newest first, 75 days", {Days("XYZ", 0, 75, true) + Days("ABC", 0, 75, true)}, 150},
        {"newest first, 300 days", {Days("XYZ", 0, 300, true)}, 300},
        {"a backfill converted between two runs", {Days("XYZ", 0, 20, false), Days("XYZ", 20, 40, false)}, 60},
        {"a backfill newest first", {Days("XYZ", 0, 20, false), Days("XYZ", 20, 40, true)}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with no .STK files, since the cases share symbols and days.
        for (const std::string& f : Written()) fs::remove(Dir + "/" + f);
        long stored = 0;
        for (const std::string& capture : c.Captures) {
            Run(capture, 0);
            stored += Result.RecordsStored;
        }
        EXPECT_EQ(stored, c.Stored);
        // Taken after the whole first round. In cases without ABC its text is empty both times,
        // which also shows that the second round did not create the file.
        std::string xyz = Stk("XYZ.STK"), abc = Stk("ABC.STK");
        for (const std::string& capture : c.Captures) {
            Run(capture, 0);
            EXPECT_EQ(Result.RecordsStored, 0);
            EXPECT_EQ(Result.RecordsLost, 0);
        }
        EXPECT_EQ(Stk("XYZ.STK"), xyz);
        EXPECT_EQ(Stk("ABC.STK"), abc);
    }
}

// The end of a file is mended before the run's first write there, whether
// or not the records before it were already stored.
TEST_F(ConvertTest, ARecordAfterOnesAlreadyStoredIsNeverGluedToTheLastLine) {
    std::string q1 = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/13") + "\r\n";
    std::string q2 = Quote("XYZ", "2", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    std::string r1 = "\"1992-05-13\",1.000,1.000,1.000,1", r2 = "\"1992-05-14\",1.000,1.000,1.000,2";
    // The stored record has no line end. q1 matches it and is not written, so q2 is the first
    // write and must be preceded by the missing CR LF.
    std::ofstream(Dir + "/XYZ.STK", std::ios::binary) << r1;
    Run(q1 + q2, 0);
    EXPECT_EQ(Stk("XYZ.STK"), r1 + "\r\n" + r2 + "\r\n");
    EXPECT_EQ(Shown(), Rows({"COMPLETED " + Data + "XYZ.STK: added the line end of its last record", "=.END OF DATA",
                             "1 record already stored, not appended again"}));
}

// A file that may be written but not read: its records are not stored, and
// the run says why.
TEST_F(ConvertTest, AFileThatMayNotBeReadGetsNoRecordBehindAnEndNotSeen) {
    std::string r1 = "\"1992-05-13\",1.000,1.000,1.000,1";
    std::ofstream(Dir + "/WO.STK", std::ios::binary) << r1;
    // With write permission alone an append could still succeed, but neither the end of the file
    // nor its records can be checked. Both records must then be refused, not added blindly.
    fs::permissions(Dir + "/WO.STK", fs::perms::owner_write);
    // The directory is opened to all because the child gives up root's rights and may no longer be
    // its owner.
    fs::permissions(Dir, fs::perms::all);
    std::string outcome = InChild([&] {
        // Permission bits do not hold root back. If the rights cannot be dropped, this text fails
        // the comparison and names the cause.
        if (!support::DropRootRights()) return std::string("root kept");
        Run(Quote("WO", "1", "1.000", "1.000", "1.000", "05/13") + "\r\n" +
                Quote("WO", "2", "1.000", "1.000", "1.000", "05/14") + "\r\n",
            0);
        return std::to_string(Result.RecordsLost) + " lost, error " + std::to_string(LastErrorCode) + ": " +
               Result.LostReasons.at(0).Why;
    });
    EXPECT_EQ(outcome, "2 lost, error " + std::to_string(ErrPermissionDenied) +
                           ": cannot read the file to check its end and the records it holds: permission denied");
    // Read permission is given back so that Stk can show that the file did not change.
    fs::permissions(Dir + "/WO.STK", fs::perms::owner_all);
    EXPECT_EQ(Stk("WO.STK"), r1);
}

// Text after a Ctrl+Z is hidden from DOS programs: no record goes after it.
// The same quote under two spellings of a new symbol: one file, both
// records (the file held neither before the run).
TEST_F(ConvertTest, TheSameQuoteInTwoSpellingsIntoANewFileIsStoredTwice) {
    Run(Quote("ABC", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
            Quote("abc", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n",
        0);
    const std::string r = "\"1992-05-14\",1.000,1.000,1.000,1\r\n";
    EXPECT_EQ(Stk("ABC.STK"), r + r);
    EXPECT_EQ(Written(), std::vector<std::string>{"ABC.STK"});
    EXPECT_EQ(Result.RecordsStored, 2);
    EXPECT_EQ(Result.RecordsAlready, 0);
}

TEST_F(ConvertTest, NoRecordIsStoredBehindACtrlZThatTextFollows) {
    const std::string Kept = "\"1992-05-13\",45.250,44.125,44.875,12345\r\n";
    const std::string before = Kept + "\x1a\r\n" + Kept;
    std::ofstream(Dir + "/XYZ.STK", std::ios::binary) << before;
    Run(Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
            Quote("ABC", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n",
        0);
    EXPECT_EQ(Stk("XYZ.STK"), before);
    EXPECT_EQ(Stk("ABC.STK"), "\"1992-05-14\",1.000,1.000,1.000,1\r\n");
    EXPECT_EQ(Result.RecordsLost, 1);
    EXPECT_EQ(Result.RecordsStored, 1);
    ASSERT_EQ(Result.LostReasons.size(), 1u);
    EXPECT_EQ(Result.LostReasons[0].Why,
              "a Ctrl+Z mark at line 2 hides what follows it from DOS programs; run ravlet --mend");
}

// A write refused (here by the file-size limit): the files the run made
// and could not write go again.
TEST_F(ConvertTest, AFullDiskLeavesNoEmptyFile) {
    std::string capture;
    for (const char* sym : {"AAA", "BBB", "CCC", "AAA"}) capture += Quote(sym, "1", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    std::string path = Capture(capture);
    std::string outcome = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {0, 0};  // not a byte more
        setrlimit(RLIMIT_FSIZE, &lim);
        Result = CONVERT(path, Data, 0, 1);
        return std::to_string(Result.RecordsLost) + " lost: " + Result.LostReasons.at(0).Why;
    });
    EXPECT_EQ(outcome, "4 lost: the file would grow beyond the file size limit (ulimit -f)");
    EXPECT_TRUE(Written().empty());
}

TEST_F(ConvertTest, AFileAnotherToolSortedHoldsItsRecordsAsWell) {
    // The charting program rewrote the file in date order, the records of
    // a day in an order of its own, after a history of older days.
    std::string history;
    for (int d = 1; d <= 28; ++d)
        for (int m = 1; m <= 4; ++m) {
            char rec[64];
            // The volume m * 100 + d differs for each of the 112 records, so each can be matched
            // only by itself.
            std::snprintf(rec, sizeof rec, "\"1992-%02d-%02d\",2.000,2.000,2.000,%d\r\n", m, d, m * 100 + d);
            history += rec;
        }
    std::string sorted = history + "\"1992-05-12\",1.000,1.000,1.000,2\r\n\"1992-05-12\",1.000,1.000,1.000,1\r\n" +
                         "\"1992-05-13\",1.000,1.000,1.000,4\r\n\"1992-05-13\",1.000,1.000,1.000,3\r\n";
    std::ofstream(Dir + "/XYZ.STK", std::ios::binary) << sorted;
    std::string capture;
    // Each entry is a volume digit, a bar and the date: "3|05/13" gives volume 3 on 05/13. The
    // capture order 1, 3, 2, 4 differs from the file's 2, 1, 4, 3, so matching must not depend on
    // order.
    for (const char* q : {"1|05/12", "3|05/13", "2|05/12", "4|05/13"}) {
        std::string v(q);
        capture += Quote("XYZ", v.substr(0, 1), "1.000", "1.000", "1.000", v.substr(2)) + "\r\n";
    }
    Run(capture, 0);
    EXPECT_EQ(Stk("XYZ.STK"), sorted);
    EXPECT_EQ(Result.RecordsAlready, 4);
    // An older day than all the capture's, held far back, is found too.
    Run(Quote("XYZ", "101", "2.000", "2.000", "2.000", "01/01") + "\r\n", 0);
    EXPECT_EQ(Stk("XYZ.STK"), sorted);
}

// What the first write found at the file's end, on the screen.
TEST_F(ConvertTest, TheEndOfAFileIsMendedAndSaidSo) {
    std::string q = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    std::string r = "\"1992-05-14\",1.000,1.000,1.000,1\r\n";
    const std::string Kept = "\"1992-05-13\",45.250,44.125,44.875,12345\r\n";
    std::string body = Kept.substr(0, Kept.size() - 2);
    std::string target = Data + "XYZ.STK";
    struct Case {
        std::string Before, After;
        std::vector<std::string> Said;
    };
    const Case cases[] = {
        {Kept + body, Kept + Kept + r, {"COMPLETED " + target + ": added the line end of its last record"}},
        {Kept + "\x1a", Kept + r, {"COMPLETED " + target + ": removed the end-of-file mark"}},
        {body + "\x1a", Kept + r,
         {"COMPLETED " + target + ": removed the end-of-file mark",
          "COMPLETED " + target + ": added the line end of its last record"}},
        {Kept + "\x1a\r\n", Kept + r, {"COMPLETED " + target + ": removed the end-of-file mark"}},
        {Kept + "\x1a\n\x1a", Kept + r, {"COMPLETED " + target + ": removed the end-of-file mark"}},
    };
    for (const Case& c : cases) {
        std::ofstream(Dir + "/XYZ.STK", std::ios::binary) << c.Before;
        ResetScreen();
        Screen.ScrolledOut.clear();
        Run(q, 0);
        EXPECT_EQ(Stk("XYZ.STK"), c.After);
        std::vector<std::string> shown = c.Said;
        shown.push_back(".END OF DATA");
        EXPECT_EQ(Shown(), Rows(shown));
        EXPECT_EQ(Result.TornRepaired + Result.TornLeft, 0);
    }
}

TEST_F(ConvertTest, ADosDeviceNameIsStoredAndWarnedOfOncePerFile) {
    std::string q1 = Quote("PRN", "1", "1.000", "1.000", "1.000", "05/13") + "\r\n";
    std::string q2 = Quote("PRN", "2", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    std::string q3 = Quote("com1", "3", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    std::string q4 = Quote("COM10", "4", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    std::string q5 = Quote("PRNX", "5", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    // Device names are recognised in any letter case and only as a whole, so com1 is warned of but
    // COM10 and PRNX are not. PRN gets two records and a single warning.
    Run(q1 + q2 + q3 + q4 + q5, 0);
    EXPECT_EQ(Written(), (std::vector<std::string>{"COM10.STK", "PRN.STK", "PRNX.STK", "com1.STK"}));
    EXPECT_EQ(Stk("PRN.STK"), "\"1992-05-13\",1.000,1.000,1.000,1\r\n\"1992-05-14\",1.000,1.000,1.000,2\r\n");
    std::string warn = ": DOS takes this name for a device; a DOS program cannot open it";
    // A warning starts on a row of its own, which breaks the marks: two for PRN above the second
    // warning, three for the other files below it.
    EXPECT_EQ(Shown(), Rows({"WARNING " + Data + "PRN.STK" + warn, "..", "WARNING " + Data + "com1.STK" + warn,
                             "...END OF DATA"}));
    EXPECT_EQ(Result.RecordsStored, 5);
    EXPECT_EQ(Result.RecordsLost, 0);
}

// Sets when path was last written: local time, as the user's clock shows it.
void SavedAt(const std::string& path, int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // -1 lets mktime find out whether daylight saving time applied. A wrong guess would move the
    // time by an hour, and 23:57 or 00:01 could land on another day.
    local.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Quotes of a time of day, 12/31, 01/01 and 01/02 in one file, volumes 1 to 4.
const char* const Whens[] = {"10:30", "12/31", "01/01", "01/02"};
std::string WhensCapture() {
    std::string text;
    for (int i = 0; i < 4; ++i) text += Quote("T", std::to_string(i + 1), "1.000", "1.000", "1.000", Whens[i]) + "\r\n";
    return text;
}
// Volumes are numbered by position like those of the capture, so the dates must be listed in the
// order of the quote lines.
std::string WhensFile(const std::vector<std::string>& dates) {
    std::string text;
    for (size_t i = 0; i < dates.size(); ++i)
        text += "\"" + dates[i] + "\",1.000,1.000,1.000," + std::to_string(i + 1) + "\r\n";
    return text;
}

bool ShownHas(const std::string& row) {
    std::vector<std::string> rows = Shown();
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST_F(ConvertTest, QuotesAreDatedByTheDayTheCaptureWasSavedWhenThatIsBeforeToday) {
    struct SavedCase {
        int Saved[5];       // year, month, day, hour, minute, local time
        const char* Today;  // MM-DD-YYYY
        std::vector<std::string> Dates;
        bool Noted;
        const char* Why;
    };
    // The day the capture was saved takes today's place when it is earlier. From 2026-12-31, 01/01
    // is one day ahead and becomes 2027, while 01/02 is two days ahead and falls back to
    // 2026-01-02. From 2026-06-30, 12/31 belongs to 2025. A saved time later than today is not
    // used.
    const SavedCase cases[] = {
        {{2026, 12, 31, 18, 0}, "01-01-2027", {"2026-12-31", "2026-12-31", "2027-01-01", "2026-01-02"}, true,
         "saved the evening before, across the year's end"},
        {{2027, 1, 1, 0, 1}, "01-01-2027", {"2027-01-01", "2026-12-31", "2027-01-01", "2027-01-02"}, false,
         "saved today"},
        {{2027, 1, 3, 9, 0}, "01-01-2027", {"2027-01-01", "2026-12-31", "2027-01-01", "2027-01-02"}, false,
         "saved after today by the clock: today"},
        {{2026, 6, 30, 12, 0}, "01-01-2027", {"2026-06-30", "2025-12-31", "2026-01-01", "2026-01-02"}, true,
         "saved months before"},
        {{2049, 12, 31, 23, 50}, "01-01-2050", {"2049-12-31", "2049-12-31", "2050-01-01", "2049-01-02"}, true,
         "saved the evening before 2050"},
    };
    for (const SavedCase& c : cases) {
        SetDateForTests(c.Today);
        fs::remove(Dir + "/T.STK");
        ResetScreen();
        Screen.ScrolledOut.clear();
        std::string capture = Capture(WhensCapture());
        // This has to follow Capture, since writing the file sets its time to now. For the same
        // reason CONVERT is called directly instead of through Run.
        SavedAt(capture, c.Saved[0], c.Saved[1], c.Saved[2], c.Saved[3], c.Saved[4]);
        Result = CONVERT(capture, Data, 0, 1);
        EXPECT_EQ(Stk("T.STK"), WhensFile(c.Dates)) << c.Why;
        std::string note = "time-of-day quotes dated " + c.Dates[0] + ", the day CAPTURE.TXT was saved";
        // The note is expected only when the saved day differs from today and so changed the
        // dating.
        EXPECT_EQ(ShownHas(note), c.Noted) << c.Why;
        EXPECT_EQ(Result.DatesNotReal, 0) << c.Why;
    }
}

TEST_F(ConvertTest, ACaptureSavedBeforeMidnightAndConvertedAgainAfterItAddsNothing) {
    SetDateForTests("12-31-2026");
    std::string capture = Capture(WhensCapture());
    SavedAt(capture, 2026, 12, 31, 23, 57);
    Result = CONVERT(capture, Data, 0, 1);
    std::string before = Stk("T.STK");
    EXPECT_EQ(before, WhensFile({"2026-12-31", "2026-12-31", "2027-01-01", "2026-01-02"}));
    EXPECT_EQ(Shown(), Rows({"....END OF DATA"}));

    // If the new day were used for dating, 10:30 would become 2027-01-01 and 01/02 would become
    // 2027-01-02, and both would be appended a second time. The saved day keeps all four records
    // equal to the stored ones.
    SetDateForTests("01-01-2027");
    ResetScreen();
    Screen.ScrolledOut.clear();
    Result = CONVERT(capture, Data, 0, 1);
    EXPECT_EQ(Stk("T.STK"), before);
    EXPECT_EQ(Shown(), Rows({"====END OF DATA", "4 records already stored, not appended again",
                             "time-of-day quotes dated 2026-12-31, the day CAPTURE.TXT was saved"}));
}

// The note names the capture as a listing shows it, not as it was typed.
TEST_F(ConvertTest, TheCaptureDayNoteNamesTheCaptureAsStored) {
    SetDateForTests("01-01-2027");
    SavedAt(Capture(WhensCapture()), 2026, 12, 31, 18, 0);
    for (const char* typed : {"/capture.txt", "/Capture.Txt", "/CAPTURE.TXT"}) {
        ResetScreen();
        Screen.ScrolledOut.clear();
        fs::remove(Dir + "/T.STK");
        Result = CONVERT(Dir + typed, Data, 0, 1);
        EXPECT_EQ(Result.RecordsStored, 4) << typed;
        EXPECT_TRUE(ShownHas("time-of-day quotes dated 2026-12-31, the day CAPTURE.TXT was saved")) << typed;
    }
}

TEST_F(ConvertTest, ADateNoRuleMakesRealIsStoredAndWarnedOf) {
    SetDateForTests("12-25-2026");
    // Built by count because a literal would end at its first NUL. The expected date below is
    // given a length of 10 for the same reason.
    const std::string nul(5, '\0');
    std::string capture;
    const std::string whens[] = {"05/35", "02/30", nul, "12/24", "10:30"};
    for (int i = 0; i < 5; ++i) capture += Quote("W", std::to_string(i + 1), "1.000", "1.000", "1.000", whens[i]) + "\r\n";
    std::string path = Capture(capture);
    SavedAt(path, 2026, 12, 25, 8, 0);
    Result = CONVERT(path, Data, 0, 1);
    EXPECT_EQ(Stk("W.STK"), WhensFile({"2035-05-26", "2026-02-30", std::string("2026-0\0-0 ", 10), "2026-12-24",
                                       "2026-12-25"}));
    std::string w = "WARNING " + Data + "W.STK: date ";
    // The file keeps the NUL bytes, while the screen shows each as ^@. The last row of marks has
    // three dots: one for the NUL record just warned of and two for the real dates after it.
    EXPECT_EQ(Shown(), Rows({w + "\"05/35\" is no real date: stored as 2035-05-26, more than a day after 2026-12-25",
                             ".", w + "\"02/30\" is no real date: stored as 2026-02-30", ".",
                             w + "\"^@^@^@^@^@\" is no real date: stored as 2026-0^@-0", "...END OF DATA",
                             "3 records with a date that is no real date: see the WARNING lines"}));
    EXPECT_EQ(CellAt(8, 1).Fg, 4);
    EXPECT_EQ(Result.DatesNotReal, 3);
    EXPECT_EQ(Result.RecordsStored, 5);
    EXPECT_EQ(Result.RecordsLost, 0);

    // Already stored: nothing new to warn of.
    ResetScreen();
    Screen.ScrolledOut.clear();
    // Warnings belong to records being stored, so a run that stores nothing gives none, and its
    // summary does not count them either.
    Result = CONVERT(path, Data, 0, 1);
    EXPECT_EQ(Shown(), Rows({"=====END OF DATA", "5 records already stored, not appended again"}));

    // With the echo, the warning comes before the record's report.
    ResetScreen();
    Screen.ScrolledOut.clear();
    std::string q = Quote("V", "1", "1.000", "1.000", "1.000", "02/30");
    path = Capture(q + "\r\n");
    SavedAt(path, 2026, 12, 25, 8, 0);
    Result = CONVERT(path, Data, -1, 1);
    std::string target = Data + "V.STK";
    EXPECT_EQ(Shown(), Rows({q, "WARNING " + target + ": date \"02/30\" is no real date: stored as 2026-02-30",
                             "Updating file " + target + ":  " + q, Eight + "\"2026-02-30\",1.000,1.000,1.000,1",
                             Arrow + target, "END OF DATA",
                             "1 record with a date that is no real date: see its WARNING line"}));
}

// With the echo off, a run of record lines whose symbols the plan holds is
// kept as one entry; what breaks a run (a date no rule makes real, a symbol
// that names no file or has a lower-case letter, a line cut short, a first
// part of the names in lower case) must leave the records, the marks, the
// warnings and the counts as a line of its own would, and the records as
// the echo, which keeps every line, stores them.
struct RunCase {
    const char* Name;
    std::vector<std::string> Lines;  // CR LF after each, but a last line that is cut short
    bool LastCut;
    std::string Marks;  // with the echo off, a mark a quote line
    struct Warned {
        size_t Before;  // the mark it comes before
        std::string File, What;
    };
    std::vector<Warned> Warnings;
    std::string Blocked = "";  // a file made a directory: it cannot be written
};

std::string Q(const std::string& symbol, int volume, const std::string& when = "05/14") {
    return Quote(symbol, std::to_string(volume), "1.000", "1.000", "1.000", when);
}

// The rows the echo off shows for marks and warnings, up to the end's.
std::vector<std::string> MarkRows(const RunCase& c, const std::string& marks, const std::string& data, bool again) {
    std::vector<std::string> rows;
    std::string row;
    for (size_t i = 0; i < marks.size(); ++i) {
        for (const RunCase::Warned& w : c.Warnings) {
            // A record already stored brings no warning of its date.
            if (w.Before != i || (again && w.What.rfind("date", 0) == 0)) continue;
            if (!row.empty()) rows.push_back(row);
            row.clear();
            rows.push_back("WARNING " + data + w.File + ": " + w.What);
        }
        row += marks[i];
    }
    rows.push_back(row + "END OF DATA");
    return Rows(rows);
}

TEST_F(ConvertTest, RecordRunsStoreAsLinesOfTheirOwnDo) {
    const std::string device = "DOS takes this name for a device; a DOS program cannot open it";
    const RunCase cases[] = {
        {"symbols of every length", {Q("A", 1), Q("BB", 2), Q("CCCCCCC", 3), Q("ABC D", 4), Q("A", 5)}, false,
         ".....", {}},
        {"a date no rule makes real", {Q("A", 1), Q("B", 2, "02/30"), Q("C", 3), Q("B", 4)}, false, "....",
         {{1, "B.STK", "date \"02/30\" is no real date: stored as 1992-02-30"}}},
        {"a symbol that names no file", {Q("A", 1), Q("A|B", 2), Q("C", 3)}, false, ".!.", {}},
        {"a symbol in lower case", {Q("XYZ", 1), Q("xyz", 2), Q("Xyz", 3), Q("XYZ", 4)}, false, "....", {}},
        {"lines that are no quote lines", {Q("A", 1), "noise", Q("B", 2), "", Q("C", 3)}, false, "...", {}},
        {"a line cut short", {Q("A", 1), Q("B", 2), Quote("C", "3", "1.000", "1.000", "1.000")}, true, "..!", {}},
        {"a device name", {Q("CON", 1), Q("A", 2), Q("CON", 3)}, false, "...", {{0, "CON.STK", device}}},
        {"a file that cannot be written", {Q("A", 1), Q("XYZ", 2), Q("B", 3), Q("XYZ", 4)}, false, ".!.!", {},
         "XYZ.STK"},
    };
    std::string blocked;
    auto clear = [&] {
        for (const auto& name : Written()) std::remove((Dir + "/" + name).c_str());
        if (!blocked.empty()) fs::create_directory(Dir + "/" + blocked);
        ResetScreen();
        Screen.ScrolledOut.clear();
    };
    for (const RunCase& c : cases) {
        for (std::string prefix : {"", "PRE", "pre"}) {
            SCOPED_TRACE(std::string(c.Name) + ", prefix '" + prefix + "'");
            const std::string data = Data + prefix;
            blocked = c.Blocked.empty() ? "" : prefix + c.Blocked;
            std::string bytes;
            for (size_t i = 0; i < c.Lines.size(); ++i)
                bytes += c.Lines[i] + (c.LastCut && i + 1 == c.Lines.size() ? "" : "\r\n");
            const std::string capture = Capture(bytes);
            clear();
            const ConvertResult echoed = CONVERT(capture, data, -1, 1);
            std::map<std::string, std::string> files;
            for (const auto& name : Written()) files[name] = Stk(name);
            clear();
            Result = CONVERT(capture, data, 0, 1);
            std::vector<std::string> rows = Shown(), marks = MarkRows(c, c.Marks, data, false);
            ASSERT_GE(rows.size(), marks.size());
            EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + marks.size()), marks);
            for (const auto& [name, text] : files) {
                if (name == blocked) continue;
                EXPECT_EQ(Stk(name), text) << name;
            }
            EXPECT_EQ(Written().size(), files.size());
            EXPECT_EQ(Result.RecordsStored, echoed.RecordsStored);
            EXPECT_EQ(Result.RecordsLost, echoed.RecordsLost);
            EXPECT_EQ(Result.DatesNotReal, echoed.DatesNotReal);
            EXPECT_EQ(Result.FilesStored, echoed.FilesStored);
            ASSERT_EQ(Result.LostReasons.size(), echoed.LostReasons.size());
            for (size_t i = 0; i < echoed.LostReasons.size(); ++i) {
                EXPECT_EQ(Result.LostReasons[i].Why, echoed.LostReasons[i].Why);
                EXPECT_EQ(Result.LostReasons[i].File, echoed.LostReasons[i].File);
                EXPECT_EQ(Result.LostReasons[i].Count, echoed.LostReasons[i].Count);
            }
            // Again: each record found already stored, in its own file.
            ResetScreen();
            Screen.ScrolledOut.clear();
            Result = CONVERT(capture, data, 0, 1);
            std::string again = c.Marks;
            std::replace(again.begin(), again.end(), '.', '=');
            rows = Shown();
            marks = MarkRows(c, again, data, true);
            ASSERT_GE(rows.size(), marks.size());
            EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + marks.size()), marks);
            EXPECT_EQ(Result.RecordsAlready, echoed.RecordsStored);
            EXPECT_EQ(Result.RecordsStored, 0);
        }
    }
}

struct SymbolCase {
    std::string Line;    // the quote line
    std::string File;    // the file it goes to, empty when rejected
};

// A quote line from column 8 on. Put after a symbol padded to seven characters, it leaves the
// first price's point in column 23.
std::string Tail() { return Quote("", "1", "1.000", "1.000", "1.000", "05/14").substr(7); }

TEST_F(ConvertTest, SymbolsStayInsideTheDataDirectory) {
    // Only the first blank in a symbol becomes an underscore, as A B C shows. The last three lines
    // put the first point in column 23 by leading blanks, which are then removed, so the symbol
    // itself begins with points. The literal "A\x01" "B" is split because B would otherwise be
    // read as another hex digit.
    const SymbolCase cases[] = {
        {"ABC D  " + Tail(), "ABC_D.STK"},
        {"A B C  " + Tail(), "A_B C.STK"},
        {"abc    " + Tail(), "abc.STK"},
        {"A-1$   " + Tail(), "A-1$.STK"},
        {"A\\B    " + Tail(), ""},
        {"A/B    " + Tail(), ""},
        {"C:X    " + Tail(), ""},
        {"A*     " + Tail(), ""},
        {"A?     " + Tail(), ""},
        {"A\"B    " + Tail(), ""},
        {"A<B    " + Tail(), ""},
        {"A>B    " + Tail(), ""},
        {"A|B    " + Tail(), ""},
        {"A\x01" "B    " + Tail(), ""},
        {"A\tB    " + Tail(), ""},
        {std::string(22, ' ') + ".", ""},
        {std::string(22, ' ') + "..", ""},
        {std::string(22, ' ') + "../RVQZ", ""},
    };
    std::string bytes, marks;
    std::vector<std::string> files;
    for (const auto& c : cases) {
        // Makes sure that each line passes as a quote; otherwise it would be skipped as ordinary
        // text and the symbol never tested.
        ASSERT_EQ(c.Line.find('.'), 22u) << c.Line;
        bytes += c.Line + "\r\n";
        marks += c.File.empty() ? "!" : ".";
        if (!c.File.empty()) files.push_back(c.File);
    }
    std::sort(files.begin(), files.end());
    Run(bytes, 0);
    EXPECT_EQ(Written(), files);
    // This is where ../RVQZ would lead from the data directory: one level up, still inside the
    // test's own folder.
    EXPECT_FALSE(fs::exists(Root + "/RVQZ.STK"));
    // Without the echo each reason is said once, with its count.
    EXPECT_EQ(Shown(), (std::vector<std::string>{marks + "END OF DATA", "14 records could not be stored",
                                                 "  14 not stored: symbol is not a file name"}));
    for (size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(CellAt(8, 1 + (int)i).Fg, marks[i] == '!' ? 4 : 0) << i;
    EXPECT_EQ(CellAt(9, 1).Fg, 4);
    EXPECT_EQ(Screen.Fg, 0);
    EXPECT_EQ(Result.RecordsStored, 4);
    // Of the 18 lines, 4 give file names, 11 hold a character that is refused and 3 begin with a
    // point.
    EXPECT_EQ(Result.RecordsLost, 14);
    EXPECT_EQ(LastErrorCode, ErrBadFileName);
    EXPECT_EQ(LastErrorStage, StageConvert);
}

TEST_F(ConvertTest, ARejectedSymbolIsReportedWithItsLine) {
    std::string line = "A|B    " + Tail();
    Run(line + "\r\n");
    EXPECT_EQ(Shown(), Rows({line, "NOT STORED " + Data + "A|B.STK: symbol is not a file name", Eight + line,
                             "END OF DATA", "1 record could not be stored"}));
    EXPECT_EQ(CellAt(9, 1).Fg, 4);
    EXPECT_EQ(CellAt(9 + (int)Rows({line}).size(), 1).Fg, 4);
    EXPECT_TRUE(Written().empty());
    ASSERT_EQ(ToneLog.size(), 1u);
    // A lost record sounds at 500, a stored one at 16000.
    EXPECT_EQ(ToneLog[0].Freq, 500);
}

TEST_F(ConvertTest, ARecordThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    std::string q1 = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14");
    std::string q2 = Quote("OK", "2", "2.000", "2.000", "2.000", "05/14");
    // XYZ.STK is a directory: it cannot be opened for appending.
    fs::create_directory(Dir + "/XYZ.STK");
    Run(q1 + "\r\n" + q2 + "\r\n" + q1 + "\r\n", 0);
    EXPECT_EQ(Shown(), Rows({"!.!END OF DATA", "2 records could not be stored",
                             "  2 not stored: " + Dir + "/XYZ.STK is a folder, not a file"}));
    EXPECT_EQ(Stk("OK.STK"), "\"1992-05-14\",2.000,2.000,2.000,2\r\n");
    EXPECT_TRUE(fs::is_empty(Dir + "/XYZ.STK"));
    EXPECT_EQ(Result.RecordsStored, 1);
    EXPECT_EQ(Result.RecordsLost, 2);
    EXPECT_NE(LastErrorCode, 0);
    EXPECT_EQ(LastErrorStage, StageConvert);
    ASSERT_EQ(ToneLog.size(), 3u);
    EXPECT_EQ(ToneLog[0].Freq, 500);
    EXPECT_EQ(ToneLog[1].Freq, 16000);
    EXPECT_EQ(ToneLog[2].Freq, 500);
}

TEST_F(ConvertTest, AMissingDataDirectoryLosesEveryRecordVisibly) {
    std::string q = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14");
    std::string missing = Data + "NODIR/";
    Result = CONVERT(Capture("x\r\n" + q + "\r\n"), missing, -1, 1);
    EXPECT_EQ(LastErrorCode, ErrPathNotFound);
    EXPECT_EQ(Shown(), Rows({"x", q, "NOT STORED " + missing + "XYZ.STK: path not found", Eight + q, "END OF DATA",
                             "1 record could not be stored"}));
    // The run reports the missing directory and does not create it.
    EXPECT_FALSE(fs::exists(Dir + "/NODIR"));
    EXPECT_EQ(Result.RecordsLost, 1);
}

TEST_F(ConvertTest, AFullDiskIsReportedForItsRecord) {
    ASSERT_TRUE(fs::exists("/dev/full")) << "no /dev/full on this machine";
    // /dev/full can be opened, but each write to it fails for lack of space. The link gives it the
    // name a quote for FULL is stored under, so the failure comes at the write, not at the open.
    fs::create_symlink("/dev/full", Dir + "/FULL.STK");
    std::string q = Quote("FULL", "1", "1.000", "1.000", "1.000", "05/14");
    Run(q + "\r\n");
    EXPECT_EQ(LastErrorCode, ErrDiskFull);
    EXPECT_EQ(Shown(), Rows({q, "NOT STORED " + Data + "FULL.STK: disk full", Eight + q, "END OF DATA",
                             "1 record could not be stored"}));
    EXPECT_EQ(Result.RecordsLost, 1);
    EXPECT_EQ(Result.RecordsStored, 0);
}

// A run killed in the middle of a record's write left part of it, cut at
// a page boundary of the file.
const std::string Torn = "\"1992-05-13\",45.2";
// The filler brings the file to exactly 4096 bytes once Torn is added: 41 for the first record
// with its line end, 4036 of x, 2 for their line end and 17 for Torn. Torn has to be defined
// above, because its length is used here.
const std::string Kept = "\"1992-05-13\",45.250,44.125,44.875,12345\r\n" + std::string(4096 - 41 - 2 - Torn.size(), 'x') + "\r\n";

TEST_F(ConvertTest, ATornRecordIsCutReportedAndCountedAndTheRecordsFollowIt) {
    std::string q1 = Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14");
    std::string q2 = Quote("XYZ", "2", "2.000", "2.000", "2.000", "05/14");
    std::string r1 = "\"1992-05-14\",1.000,1.000,1.000,1", r2 = "\"1992-05-14\",2.000,2.000,2.000,2";
    std::string target = Data + "XYZ.STK";
    std::string repaired = "REPAIRED " + target +
                           ": removed an incomplete last record of 17 bytes cut at a 4096-byte boundary, as a killed run "
                           "leaves it";
    for (float echo : {-1.0f, 0.0f}) {
        // The first pass mends the file, so the torn state is written again for the second.
        std::ofstream(Dir + "/XYZ.STK", std::ios::binary) << Kept + Torn;
        ResetScreen();
        Screen.ScrolledOut.clear();
        Run(q1 + "\r\n" + q2 + "\r\n", echo);
        // The 17 torn bytes are gone and the new records start where they stood. The line end
        // before them belongs to Kept and stays.
        EXPECT_EQ(Stk("XYZ.STK"), Kept + r1 + "\r\n" + r2 + "\r\n");
        ASSERT_EQ((Kept + Torn).size(), 4096u);
        std::string end = "1 incomplete last record cut at a 4096-byte boundary mended";
        if (echo != 0) {
            EXPECT_EQ(Shown(), Rows({q1, repaired, "Updating file " + target + ":  " + q1, Eight + r1, Arrow + target,
                                     "Updating file " + target + ":  " + q2, Eight + r2, Arrow + target,
                                     "END OF DATA", end}));
        } else {
            EXPECT_EQ(Shown(), Rows({repaired, "..END OF DATA", end}));
        }
        EXPECT_EQ(Result.TornRepaired, 1);
        EXPECT_EQ(Result.TornLeft, 0);
        EXPECT_EQ(Result.RecordsStored, 2);
        EXPECT_EQ(Result.RecordsLost, 0);
    }
}

TEST_F(ConvertTest, ARunWaitsForAnotherConvertingIntoTheDirectoryAndThenRepairs) {
    std::ofstream(Dir + "/XYZ.STK", std::ios::binary) << Kept + Torn;
    // Another run holds the data directory's lock for a while: the torn
    // record is its record being written until it ends, so nothing is
    // looked at before.
    int other = open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    std::thread ends([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(Stk("XYZ.STK"), Kept + Torn);
        close(other);
    });
    Run(Quote("XYZ", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n", 0);
    ends.join();
    EXPECT_EQ(Stk("XYZ.STK"), Kept + "\"1992-05-14\",1.000,1.000,1.000,1\r\n");
    EXPECT_EQ(Result.TornLeft, 0);
    EXPECT_EQ(Result.TornRepaired, 1);
    EXPECT_EQ(Result.RecordsLost, 0);
}

TEST_F(ConvertTest, AReadOnlyFileKeepsWhatItHeld) {
    std::ofstream(Dir + "/RO.STK", std::ios::binary) << "old\r\n";
    fs::permissions(Dir + "/RO.STK", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The directory allows everything, so the refusal can come only from the file's own
    // permissions.
    fs::permissions(Dir, fs::perms::all);
    // Root may write anything, so the run goes without its rights.
    std::string outcome = InChild([&] {
        if (!support::DropRootRights()) return std::string("root kept");
        Run(Quote("RO", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n", 0);
        return std::to_string(Result.RecordsLost) + " lost, error " + std::to_string(LastErrorCode);
    });
    EXPECT_EQ(outcome, "1 lost, error " + std::to_string(ErrPermissionDenied));
    EXPECT_EQ(Stk("RO.STK"), "old\r\n");
}

// A read-only file that holds a record already loses nothing of it: only
// the records it lacks are not stored.
TEST_F(ConvertTest, AReadOnlyFileThatHoldsTheRecordHasItStored) {
    const std::string r1 = "\"1992-05-13\",1.000,1.000,1.000,1\r\n";
    std::ofstream(Dir + "/RO.STK", std::ios::binary) << "old\r\n" + r1;
    fs::permissions(Dir + "/RO.STK", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(Dir, fs::perms::all);
    std::string outcome = InChild([&] {
        if (!support::DropRootRights()) return std::string("root kept");
        Run(Quote("RO", "1", "1.000", "1.000", "1.000", "05/13") + "\r\n" +
                Quote("RO", "2", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
                Quote("RO", "1", "1.000", "1.000", "1.000", "05/13") + "\r\n",
            0);
        return std::to_string(Result.RecordsAlready) + " already, " + std::to_string(Result.RecordsLost) + " lost: " +
               Result.LostReasons.at(0).Why;
    });
    // The second copy of the record held is a record of its own.
    EXPECT_EQ(outcome, "1 already, 2 lost: permission denied");
    EXPECT_EQ(Stk("RO.STK"), "old\r\n" + r1);
}

TEST_F(ConvertTest, ALongLineIsShownAndCutByItsKeptPart) {
    std::string q = Quote("LONG", "5", "1.000", "1.000", "1.000", "05/14");
    std::string line = q + std::string(10000, 'x');
    // A line is kept up to 4096 bytes. The rest is dropped and not read as further lines, since
    // otherwise more x rows would follow. "after" is missing from the echo because it comes right
    // after a record.
    std::string kept = line.substr(0, 4096);
    Run("x\r\n" + line + "\r\nafter\r\nend\r\n");
    EXPECT_EQ(Stk("LONG.STK"), "\"1992-05-14\",1.000,1.000,1.000,5\r\n");
    std::string target = Data + "LONG.STK";
    EXPECT_EQ(Shown(), Rows({"x", kept, "Updating file " + target + ":  " + kept,
                             Eight + "\"1992-05-14\",1.000,1.000,1.000,5", Arrow + target, "end", "END OF DATA"}));
}

// The echo shows each line as the capture stores it, read again after the
// records are planned: over the read buffer's end (a CR LF split there),
// after lines of every kind of end, a long line cut to its kept part, and
// runs of quote lines, a symbol of any letter case among them. Shown as
// the rule says: every line read while looking for a quote line, none right
// after a record.
TEST_F(ConvertTest, TheEchoShowsEachLineAsTheCaptureStoresItOverTheReadBuffersEnd) {
    struct Line {
        std::string Text;
        bool Quote = false;
        std::string Record, Target;
    };
    std::vector<Line> lines;
    std::string bytes;
    const char* ends[] = {"\r\n", "\n", "\r"};
    const char* symbols[] = {"XYZ", "Abc", "ABC D", "q"};
    auto add = [&](Line l, const char* end) {
        bytes += l.Text + end;
        lines.push_back(std::move(l));
    };
    auto text = [](std::string t) {
        Line l;
        l.Text = std::move(t);
        return l;
    };
    auto quote = [&](int n) {
        Line l;
        const std::string symbol = symbols[n % 4];
        l.Text = Quote(symbol, std::to_string(1000 + n), "1.000", "2.000", "3.000", "05/14");
        l.Quote = true;
        l.Record = "\"1992-05-14\",1.000,2.000,3.000," + std::to_string(1000 + n);
        std::string file = symbol;
        std::replace(file.begin(), file.end(), ' ', '_');
        l.Target = Data + file + ".STK";
        return l;
    };
    unsigned seed = 35;
    for (int n = 0; bytes.size() < 140000; ++n) {
        seed = seed * 1103515245 + 12345;
        if (bytes.size() > 60000 && bytes.size() < 65000) {
            // A text line whose CR is the last byte of the first read.
            add(text(std::string(65535 - bytes.size(), 's')), "\r\n");
            continue;
        }
        if (n == 900) add(text(std::string(5000, 'x')), "\r\n");
        if ((seed >> 16) % 4 == 0) {
            for (unsigned run = 1 + (seed >> 8) % 3; run > 0; --run) add(quote(n++), ends[(seed >> 4) % 3]);
        } else {
            add(text("text " + std::to_string(n)), ends[(seed >> 12) % 3]);
        }
    }
    add(text("the end"), "\r\n");

    std::vector<std::string> expected;
    bool afterRecord = false;
    for (const Line& l : lines) {
        const std::string kept = l.Text.substr(0, DosLineKeep);
        if (!afterRecord) expected.push_back(kept);
        afterRecord = l.Quote;
        if (!l.Quote) continue;
        expected.push_back("Updating file " + l.Target + ":  " + kept);
        expected.push_back(Eight + l.Record);
        expected.push_back(Arrow + l.Target);
    }
    expected.push_back("END OF DATA");
    Run(bytes);
    EXPECT_EQ(Result.RecordsStored, std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.Quote; }));
    std::vector<std::string> shown = Shown();
    std::vector<std::string> rows = Rows(expected);
    ASSERT_EQ(shown.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(shown[i], rows[i]) << "row " << i;
}

TEST_F(ConvertTest, ACaptureThatCannotBeOpenedEndsTheRunWithAMessage) {
    std::string gone = Dir + "/GONE.TXT";
    Result = CONVERT(gone, Data, -1, 1);
    // END OF DATA is not shown, which keeps a capture that could not be read apart from one that
    // was empty.
    EXPECT_EQ(Shown(), Rows({"CANNOT READ " + gone + ": file not found"}));
    EXPECT_EQ(CellAt(8, 1).Fg, 4);
    EXPECT_TRUE(Result.CaptureUnreadable);
    EXPECT_EQ(Result.RecordsStored, 0);
    // The text window must be opened again on this early way out as well.
    EXPECT_EQ(Screen.WinTop, 1);
    EXPECT_EQ(Screen.WinBottom, 25);
    EXPECT_TRUE(Written().empty());
}
TEST_F(ConvertTest, AStopAskedForEndsTheRunBeforeTheNextRecordAndSaysWhere) {
    std::string capture = Dir + "/CAP.TXT";
    WriteFile(capture, Quote("AAA", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n\r\n");
    // The stop is requested before the run starts, so the run has to notice it before its first
    // record: the count is 0 and no file is made.
    StopByKey();
    Result = CONVERT(capture, Data, -1, 1);
    // The request outlives the run, and without this the conversions of later tests would stop as
    // well.
    ForgetStopForTests();
    EXPECT_TRUE(Result.Stopped);
    EXPECT_EQ(Shown(), Rows({"Stopped after 0 records of " + capture}));
    EXPECT_EQ(CellAt(8, 1).Fg, 4);
    EXPECT_EQ(Screen.WinBottom, 25);
    EXPECT_FALSE(fs::exists(Data + "AAA.STK"));
}
}  // namespace
