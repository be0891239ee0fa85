// ravlet --check and --mend on a data folder, run as a user runs them:
// damaged and clean files, an unreadable one, kills at random moments of a
// mend, and a conversion started while a mend runs.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>
#include <string>

#include "check/stkcheck.h"
#include "e2e/run_support.h"

using namespace e2e;

namespace {

// Three records for consecutive days, kept without a line end so that each test can add CR LF, a
// bare LF or nothing. The last one's date is the day Today() gives, so it is not late.
const std::string A = "\"1992-05-12\",46.250,45.125,45.875,2345";
const std::string B = "\"1992-05-13\",46.500,45.250,46.000,3456";
const std::string C = "\"1992-05-14\",45.250,44.125,44.875,12345";
std::string L(const std::string& t) { return t + "\r\n"; }

// Damaged files by name, the clean ones apart.
std::map<std::string, std::string> Damaged() {
    // One kind of damage for each name: two records run together on one line, records repeated, a
    // last line without its end, bare LF ends, a 0x1A byte ahead of a record, and a UTF-8 byte
    // order mark at the start.
    return {
        {"GLUE.STK", L(A) + B + C + "\r\n"},
        {"TWICE.STK", L(A) + L(B) + L(A) + L(B) + L(C)},
        {"NOEND.STK", L(A) + B},
        {"LF.STK", A + "\n" + B + "\n"},
        {"MARK.STK", L(A) + "\x1a" + L(B)},
        {"BOM.STK", "\xEF\xBB\xBF" + L(A) + L("a note of mine") + L(B)},
    };
}
std::map<std::string, std::string> Clean() {
    // Free text, an empty line, a closing 0x1A and a file of no bytes all count as sound: the
    // check must not name these files and a mend must leave their bytes alone.
    return {{"OK.STK", L(A) + L(B) + L(C)}, {"NOTES.STK", L("Split 2 for 1") + L(A) + L("") + L(B) + "\x1a"},
            {"EMPTY.STK", ""}};
}

CheckSettings Today() {
    CheckSettings s;
    s.Today = "1992-05-14";
    return s;
}

// Takes the expected bytes from the checking code itself, called in this process. Comparing with
// it shows that the program stores what that code yields, not that the yield is right; the literal
// expectations for TWICE.STK, BOM.STK and S00.STK cover that.
std::string Mended(const std::string& bytes) {
    std::string m;
    CheckStkBytes(bytes, Today(), &m);
    return m;
}

// Regular files only, so the MENDED folder and the dot entries stay out and a folder can be
// compared as a whole before and after a mend. A folder that cannot be opened gives an empty map,
// the same as an empty folder.
std::map<std::string, std::string> Files(const std::string& dir) {
    std::map<std::string, std::string> files;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        struct stat st;
        if (stat((dir + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[n] = ReadFile(dir + "/" + n);
    }
    closedir(d);
    return files;
}

// The one folder of old bytes a mend made, "" when none.
std::string OldFolder(const std::string& data) {
    // With several folders under MENDED, the one readdir gives last would be returned, so callers
    // look after no more than one mend that kept old bytes.
    std::string top = data + "/MENDED";
    DIR* d = opendir(top.c_str());
    if (d == nullptr) return "";
    std::string found;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') found = top + "/" + e->d_name;
    closedir(d);
    return found;
}

RunResult RunWith(const std::string& dir, std::vector<std::string> args) {
    RunOptions o;
    o.Args = std::move(args);
    return RunProgram(dir, o);
}

TEST(CheckAndMendTest, CheckNamesEveryDamagedFileAndMendLeavesItClean) {
    RunDir dir;
    std::map<std::string, std::string> all = Damaged();
    // The two sets share no name, so nothing is overwritten: 6 damaged and 3 clean files make the
    // 9 that the check reports below.
    for (const auto& [name, bytes] : Clean()) all[name] = bytes;
    for (const auto& [name, bytes] : all) WriteFile(dir / ("DATA/" + name), bytes);

    RunResult check = RunWith(dir.Path, {"--check"});
    EXPECT_EQ(check.Status, 1) << check.Out;
    for (const auto& [name, bytes] : Damaged()) EXPECT_NE(check.Out.find(name + " line"), std::string::npos) << name;
    // A clean name is searched for anywhere in the output, so a new one must not be the tail of a
    // damaged name: END.STK would be found inside NOEND.STK.
    for (const auto& [name, bytes] : Clean()) EXPECT_EQ(check.Out.find(name), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("Checked 9 files"), std::string::npos) << check.Out;
    EXPECT_EQ(Files(dir / "DATA"), all);

    // Without a terminal to ask and without --yes, nothing changes.
    RunResult asked = RunWith(dir.Path, {"--mend"});
    EXPECT_EQ(asked.Status, 1);
    EXPECT_NE(asked.Out.find("Nothing changed"), std::string::npos) << asked.Out;
    EXPECT_EQ(Files(dir / "DATA"), all);

    RunResult mend = RunWith(dir.Path, {"--mend", "--yes"});
    EXPECT_EQ(mend.Status, 0) << mend.Out << mend.Err;
    std::string old = OldFolder(dir / "DATA");
    ASSERT_FALSE(old.empty());
    std::map<std::string, std::string> kept = Files(old);
    // The size is compared before the loop because kept[name] adds an empty entry for a missing
    // name, which would hide the shortfall. Equal sizes also mean that no clean file was copied.
    EXPECT_EQ(kept.size(), Damaged().size());
    for (const auto& [name, bytes] : Damaged()) {
        EXPECT_EQ(kept[name], bytes) << name;
        EXPECT_EQ(ReadFile(dir / ("DATA/" + name)), Mended(bytes)) << name;
    }
    for (const auto& [name, bytes] : Clean()) EXPECT_EQ(ReadFile(dir / ("DATA/" + name)), bytes) << name;
    EXPECT_EQ(ReadFile(dir / "DATA/TWICE.STK"), L(A) + L(B) + L(C));
    EXPECT_EQ(ReadFile(dir / "DATA/BOM.STK"), L(A) + L("a note of mine") + L(B));

    RunResult again = RunWith(dir.Path, {"--check"});
    EXPECT_EQ(again.Status, 0) << again.Out;
    EXPECT_NE(again.Out.find("all sound"), std::string::npos) << again.Out;
}

TEST(CheckAndMendTest, LeftKindsKeepStatusOneAndTheirBytes) {
    RunDir dir;
    // The same day twice with different first prices, 46.250 and 47.000: neither line is a plain
    // repeat of the other, so the mend keeps both.
    const std::string conflict = L(A) + L("\"1992-05-12\",47.000,45.125,45.875,2345");
    const std::string order = L(B) + L(A);
    const std::string future = L("\"1999-01-01\",1.000,1.000,1.000,1");
    WriteFile(dir / "DATA/CONF.STK", conflict);
    WriteFile(dir / "DATA/ORDER.STK", order);
    WriteFile(dir / "DATA/LATE.STK", future);
    // Two spellings of one name, which can exist side by side only where file names are
    // case-sensitive.
    WriteFile(dir / "DATA/abc.stk", L(A));
    WriteFile(dir / "DATA/ABC.STK", L(B));
    RunResult mend = RunWith(dir.Path, {"--mend", "--yes"});
    EXPECT_EQ(mend.Status, 1) << mend.Out;
    EXPECT_NE(mend.Out.find("ABC.STK and abc.stk"), std::string::npos) << mend.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/CONF.STK"), conflict);
    EXPECT_EQ(ReadFile(dir / "DATA/ORDER.STK"), order);
    EXPECT_EQ(ReadFile(dir / "DATA/LATE.STK"), future);
    EXPECT_TRUE(OldFolder(dir / "DATA").empty());

    // Only the order of days is settled by --sort: the 05-13 line moves behind the 05-12 one,
    // while the other kinds remain and hold the status at 1.
    RunResult sorted = RunWith(dir.Path, {"--mend", "--yes", "--sort"});
    EXPECT_EQ(ReadFile(dir / "DATA/ORDER.STK"), L(A) + L(B));
    EXPECT_EQ(sorted.Status, 1);  // the conflict, the late date, the split name stay
}

TEST(CheckAndMendTest, AFileThatCannotBeReadIsNamedAndGivesStatusTwo) {
    RunDir dir;
    WriteFile(dir / "DATA/SHUT.STK", L(A) + L(A));
    WriteFile(dir / "DATA/TWICE.STK", L(A) + L(A));
    // Mode 0200 lets the owner write but not read. Root is not bound by mode bits, hence the run
    // without root rights below.
    ASSERT_EQ(chmod((dir / "DATA/SHUT.STK").c_str(), 0200), 0);
    WriteFile(dir / "DATA/RO.STK", L(A) + L(A));
    ASSERT_EQ(chmod((dir / "DATA/RO.STK").c_str(), 0444), 0);
    RunOptions o;
    o.Args = {"--mend", "--yes"};
    o.WithoutRootRights = true;
    RunResult r = RunProgram(dir.Path, o);
    EXPECT_EQ(r.Status, 2) << r.Out;
    EXPECT_NE(r.Out.find("SHUT.STK: cannot read it: permission denied"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/TWICE.STK"), L(A));
    // A read-only file is mended in its folder and stays read-only.
    EXPECT_EQ(ReadFile(dir / "DATA/RO.STK"), L(A));
    struct stat st;
    ASSERT_EQ(stat((dir / "DATA/RO.STK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // Read permission comes back first, or ReadFile would give an empty string when the test
    // itself is not run as root.
    chmod((dir / "DATA/SHUT.STK").c_str(), 0600);
    EXPECT_EQ(ReadFile(dir / "DATA/SHUT.STK"), L(A) + L(A));
}

TEST(CheckAndMendTest, AnotherFolderNamedOnTheCommandLine) {
    RunDir dir;
    WriteFile(dir / "ELSE/X.STK", L(A) + B);
    RunResult r = RunWith(dir.Path, {"--check", dir / "ELSE"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("X.STK line 2: the last line has no line end (a whole record)"), std::string::npos) << r.Out;
    RunResult missing = RunWith(dir.Path, {"--check", dir / "NONE"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("cannot check"), std::string::npos) << missing.Err;
}

// A file of n records, each repeated, a person's line and LF-only ends.
std::string Worn(int i) { return WornHistory("S", i); }

TEST(CheckAndMendTest, KillsAtRandomMomentsLeaveEachFileOldOrMended) {
    RunDir dir;
    // Enough files that a kill within the first quarter of a second has a chance to fall between
    // the first and the last one mended.
    const int Count = 600;
    std::map<std::string, std::string> old, mended;
    for (int i = 0; i < Count; ++i) {
        std::string name = "S" + std::to_string(i) + ".STK";
        old[name] = Worn(i);
        mended[name] = Mended(old[name]);
        WriteFile(dir / ("DATA/" + name), old[name]);
    }
    std::mt19937 random(33);
    std::uniform_real_distribution<double> when(0.0, 0.25);
    int killedMidway = 0;
    // The folder is not reset between trials: each mend starts from what the killed one left, so
    // leftovers of earlier kills are tried as well.
    for (int trial = 0; trial < 6; ++trial) {
        RunOptions o;
        o.Args = {"--mend", "--yes"};
        o.KillAfterSeconds = when(random);
        RunResult r = RunProgram(dir.Path, o);
        int asOld = 0, asMended = 0;
        for (const auto& [name, bytes] : Files(dir / "DATA")) {
            if (name.size() > 8 && name.substr(name.size() - 8) == ".mending") continue;  // the next mend's to remove
            ASSERT_TRUE(old.count(name)) << name;
            if (bytes == old[name]) ++asOld;
            else if (bytes == mended[name]) ++asMended;
            else ADD_FAILURE() << name << " is neither old nor mended after a kill at " << o.KillAfterSeconds << " s";
        }
        // Leftover .mending files were skipped above, so this sum falls short if a kill made any
        // of the 600 files vanish.
        EXPECT_EQ(asOld + asMended, Count);
        // Counted and recorded but not asserted, since where a kill lands depends on the speed of
        // the machine.
        if (r.Signal == SIGKILL && asOld > 0 && asMended > 0) ++killedMidway;
        // With no file left in its old state, further kills would have nothing to interrupt.
        if (asOld == 0) break;
    }
    RunResult finish = RunWith(dir.Path, {"--mend", "--yes"});
    EXPECT_EQ(finish.Status, 0) << finish.Out;
    EXPECT_EQ(Files(dir / "DATA"), mended);  // and no .mending file left
    RunResult check = RunWith(dir.Path, {"--check"});
    EXPECT_EQ(check.Status, 0) << check.Out;
    RecordProperty("killed_midway", killedMidway);
}

TEST(CheckAndMendTest, AConversionDuringAMendConvertsIntoTheMendedFiles) {
    RunDir dir;
    const int Count = 3000;
    for (int i = 0; i < Count; ++i) WriteFile(dir / ("DATA/T" + std::to_string(i) + ".STK"), Worn(i));
    // Mends to the first two records with CR LF: the repeated line goes and the bare LF is
    // replaced.
    const std::string s00 = L(A) + L(A) + "\"1992-05-13\",46.500,45.250,46.000,3456\n";
    WriteFile(dir / "DATA/S00.STK", s00);
    WriteFile(dir / "Q.TXT", Quote("S00", "1000", "45.250", "44.125", "44.875", "05/14") + "\r\n");

    RunOptions mendOptions;
    mendOptions.Args = {"--mend", "--yes"};
    // Returns while the mend is still running. The loop below polls for the folder of old bytes,
    // at most 2000 times with a 1 ms sleep, and then goes on even if none appeared.
    StartedRun mend = StartProgram(dir.Path, mendOptions);
    // The conversion starts once the mend has begun to change files.
    for (int i = 0; i < 2000 && OldFolder(dir / "DATA").empty(); ++i) usleep(1000);
    RunOptions convertOptions;
    convertOptions.Args = {"/F.\\Q.TXT", "/NE"};
    RunResult convert = RunProgram(dir.Path, convertOptions);
    RunResult mended = WaitProgram(mend);
    EXPECT_EQ(convert.Status, 0) << convert.Out;
    EXPECT_EQ(mended.Status, 0) << mended.Out;

    const std::string record = L("\"1992-05-14\",45.250,44.125,44.875,1000");
    std::string now = ReadFile(dir / "DATA/S00.STK");
    // The new record must be there exactly once, at the end, after either the mended lines or the
    // untouched old ones. A lost or doubled record, or a mix of the two states, fails.
    EXPECT_TRUE(now == L(A) + L(B) + record || now == s00 + record) << now;
    // Whichever came first, a second mend leaves the record once after the mended lines.
    RunWith(dir.Path, {"--mend", "--yes"});
    EXPECT_EQ(ReadFile(dir / "DATA/S00.STK"), L(A) + L(B) + record);
    EXPECT_EQ(RunWith(dir.Path, {"--check"}).Status, 0);
}

}  // namespace
