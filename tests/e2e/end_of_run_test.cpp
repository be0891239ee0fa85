// What the end of a run without a terminal says: what was stored and where,
// why a capture named with "/F" was not converted, and each reason records
// were lost; and "/F" with a Linux path.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::WriteFile;

const std::string Q1 = Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14");
const std::string Q2 = Quote("ABC", "1234", "9.875", "9.500", "10.125", "05/14");
const std::string Q3 = Quote("XYZ", "100", "46.000", "45.000", "45.500", "05/15");
const std::string Capture = "header line\r\n" + Q1 + "\r\n" + Q2 + "\r\n" + Q3 + "\r\n";
const std::string XyzRecords = "\"1992-05-14\",45.250,44.125,44.875,12345\r\n"
                               "\"1992-05-15\",46.000,45.000,45.500,100\r\n";

std::string Real(const std::string& path) {
    char full[PATH_MAX];
    return realpath(path.c_str(), full) != nullptr ? std::string(full) : path;
}

// The end lines at the foot of the report, each joined again from the rows
// of at most 80 columns it was broken into (a row that goes on a line
// starts with eight blanks).
std::vector<std::string> EndLines(const std::string& out) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < out.size()) {
        size_t nl = out.find('\n', from);
        std::string row = out.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        from = nl == std::string::npos ? out.size() : nl + 1;
        size_t columns = 0;  // characters, not UTF-8 bytes
        for (unsigned char ch : row) columns += (ch & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << row;
        if (row.compare(0, 8, std::string(8, ' ')) == 0 && !lines.empty() && lines.back().rfind("ravlet: ", 0) == 0)
            lines.back() += " " + row.substr(8);
        else
            lines.push_back(row);
    }
    size_t first = lines.size();
    while (first > 0 && lines[first - 1].rfind("ravlet: ", 0) == 0) --first;
    return std::vector<std::string>(lines.begin() + (long)first, lines.end());
}

// The folder that holds dir is home to the run, so that the end lines name
// the data directory as "~/..." whatever TMPDIR is.
std::string HomeOf(const std::string& dir) {
    std::string real = Real(dir);
    return real.substr(0, real.rfind('/'));
}
std::string ShortOf(const std::string& path) { return "~" + Real(path).substr(HomeOf(path).size()); }

RunResult RunIn(const std::string& dir, const std::vector<std::string>& args, const std::string& keys = "") {
    e2e::RunOptions o;
    o.Args = args;
    o.Keys = keys;
    o.Env = {"RAVLET_SOUND=off", "HOME=" + HomeOf(dir)};
    return e2e::RunProgram(dir, o);
}

TEST(EndOfRun, TheLastLineSaysWhatWasStoredAndInWhichHostFolder) {
    struct Case {
        const char* Name;
        bool Settings;      // KVELDRIN.DEF names DATA
        bool LoseXyz;       // XYZ.STK is a folder
        std::vector<std::string> Args;
        std::string Keys;
        int Status;
        std::string Line;   // after the host folder
    } cases[] = {
        {"all stored", true, false, {"/FQ.TXT", "/NE"}, "", 0, "3 records stored in 2 files in {DATA} (DATA\\)"},
        {"some lost", true, true, {"/FQ.TXT", "/NE"}, "", 1,
         "1 record stored in 1 file in {DATA} (DATA\\), 2 not stored|"
         "ravlet: 2 not stored: DATA\\XYZ.STK is a folder, not a file"},
        {"no settings file", false, false, {"/FDATA\\Q.TXT", "/NE"}, "", 0,
         "3 records stored in 2 files in {DIR} (the current folder: no KVELDRIN.DEF here)"},
        {"settings file unreadable", false, false, {"/FDATA\\Q.TXT", "/NE"}, "", 0,
         "3 records stored in 2 files in {DIR} (the current folder: KVELDRIN.DEF cannot be read: not a file)"},
        {"nothing converted", true, false, {}, "\x1b", 0, "nothing converted; data directory {DATA} (DATA\\)"},
        {"all already stored", true, false, {"/FQ.TXT", "/NE"}, "", 0,
         "no new record: 3 records already stored in {DATA} (DATA\\)"},
        {"some already stored", true, false, {"/FQ.TXT", "/NE"}, "", 0,
         "2 records stored in 1 file in {DATA} (DATA\\), 1 already stored"},
        {"no data folder", true, false, {"/F.\\Q.TXT", "/NE"}, "", 1,
         "no record stored in DATA\\NEW\\, field 1 of KVELDRIN.DEF; there is no folder {DATA}/NEW (make it "
         "with: mkdir -p '{REAL}/DATA/NEW'), 3 not stored|"
         "ravlet: 3 not stored: DATA\\NEW\\XYZ.STK: path not found (and other files)"},
    };
    for (const Case& c : cases) {
        e2e::RunDir dir;
        if (!c.Settings) std::filesystem::remove(dir / "KVELDRIN.DEF");
        if (std::string(c.Name) == "settings file unreadable") mkdir((dir / "KVELDRIN.DEF").c_str(), 0755);
        if (std::string(c.Name) == "all already stored") WriteFile(dir / "DATA/XYZ.STK", XyzRecords);
        if (std::string(c.Name).find("already") != std::string::npos)
            WriteFile(dir / "DATA/ABC.STK", "\"1992-05-14\",9.875,9.500,%10.125,1234\r\n");
        if (std::string(c.Name) == "no data folder") {
            WriteFile(dir / "KVELDRIN.DEF", "\"DATA\\NEW\",0,A,B,C,D,COLOR\r\n");
            WriteFile(dir / "Q.TXT", Capture);
        }
        WriteFile(dir / "DATA/Q.TXT", Capture);
        if (c.LoseXyz) mkdir((dir / "DATA/XYZ.STK").c_str(), 0755);
        RunResult r = RunIn(dir.Path, c.Args, c.Keys);
        EXPECT_EQ(r.Status, c.Status) << c.Name << r.Out;
        std::string line = "ravlet: " + c.Line;
        size_t at = line.find("{DATA}");
        if (at != std::string::npos) line.replace(at, 6, ShortOf(dir.Path) + "/DATA");
        at = line.find("{DIR}");
        if (at != std::string::npos) line.replace(at, 5, ShortOf(dir.Path));
        at = line.find("{REAL}");
        if (at != std::string::npos) line.replace(at, 6, Real(dir.Path));
        std::string got;
        for (const std::string& l : EndLines(r.Out)) got += (got.empty() ? "" : "|") + l;
        // A path too long for a row is cut after a "/": joined again with a
        // blank there, as a break at a blank would be.
        auto unbroken = [](std::string s) {
            for (size_t p; (p = s.find("/ ")) != std::string::npos;) s.erase(p + 1, 1);
            return s;
        };
        EXPECT_EQ(unbroken(got), unbroken(line)) << c.Name;
        // The files went where the line says.
        if (c.Settings && !c.LoseXyz && c.Status == 0 && !c.Args.empty()) {
            EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), XyzRecords) << c.Name;
        }
        if (!c.Settings) {
            EXPECT_EQ(ReadFile(dir / "XYZ.STK"), XyzRecords) << c.Name;
        }
    }
}

// Without the echo no record line says why it was lost: the end lines give
// each reason once, with its count.
TEST(EndOfRun, EchoOffGivesEachReasonWithItsCount) {
    e2e::RunDir dir;
    WriteFile(dir / "DATA/Q.TXT", Capture + Quote("A|B", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n");
    mkdir((dir / "DATA/XYZ.STK").c_str(), 0755);
    RunResult r = RunIn(dir.Path, {"/FQ.TXT", "/NE"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("!.!!END OF DATA\n3 records could not be stored\n"
                         "  2 not stored: DATA\\XYZ.STK is a folder, not a file\n"
                         "  1 not stored: symbol is not a file name\n"),
              std::string::npos)
        << r.Out;
}

// "/F" with the Linux path of an existing file converts it, absolute or
// relative, and folders named like options (x100, nelson) set nothing.
TEST(EndOfRun, FWithALinuxPathConvertsAndItsFoldersAreNoOptions) {
    e2e::RunDir dir;
    std::string folder = dir / "srv/x100/nelson";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/quotes.txt", Capture);
    for (const std::string& name : {folder + "/quotes.txt", std::string("srv/x100/nelson/quotes.txt"),
                                    std::string("./srv/x100/nelson/quotes.txt")}) {
        std::filesystem::remove(dir / "DATA/XYZ.STK");
        RunResult r = RunIn(dir.Path, {"/F" + name});
        EXPECT_EQ(r.Status, 0) << name << r.Err;
        EXPECT_EQ(r.Err, "") << name;
        // No volume factor of 100, and the echo is on.
        EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), XyzRecords) << name;
        EXPECT_NE(r.Out.find("Updating file DATA\\XYZ.STK:  "), std::string::npos) << name;
    }
}

// A "/F" name that converts nothing ends with status 2 and says why on
// standard error.
TEST(EndOfRun, FThatConvertsNothingEndsWithTwoAndSaysWhy) {
    struct Case {
        std::string Arg, Err;
    } cases[] = {
        {"/Fhome/nobody/Q.TXT",
         "ravlet: /FHOME/NOBODY/Q.TXT: a \"/\" in the name asks for a listing; write directories with \"\\\" or "
         "give an existing file\n"},
        {"/F*.TXT", "ravlet: /F*.TXT: the name asks for a listing; nothing was converted\n"},
        {"/FNOPE.TXT", "ravlet: /F: DATA\\NOPE.TXT not found; nothing was converted\n"},
        {"/FQ:\\Q.TXT", "ravlet: /F: Q:\\Q.TXT cannot be opened: drive Q: not mapped: set RAVLET_DRIVE_Q, or "
                        "RAVLET_LAUNCHER=dosbox for DOSBox's mount; nothing was "
                        "converted\n"},
    };
    for (const Case& c : cases) {
        e2e::RunDir dir;
        RunResult r = RunIn(dir.Path, {c.Arg, "/NE"}, "\x1b");
        EXPECT_EQ(r.Status, 2) << c.Arg << r.Out;
        EXPECT_EQ(r.Err, c.Err) << c.Arg;
    }
}

}  // namespace

namespace {

// A "/F" name that reads as a Linux path and names nothing is no listing:
// not found, or a folder, named as typed (letter case kept), status 2.
TEST(EndOfRun, FWithAMissingLinuxPathSaysNotFoundAsTyped) {
    e2e::RunDir dir;
    std::filesystem::create_directories(dir / "sub/x100/ne");
    std::string home = dir / "home";
    std::filesystem::create_directories(home);
    struct Case {
        std::string Name, Why;
    } cases[] = {
        {dir / "Quotes/NoSuch.txt", " not found"},
        {"./quotes/nosuch.txt", " not found"},
        {"../nosuch.txt", " not found"},
        {"~/Quotes.txt", " not found"},
        {dir / "sub/x100/ne", " is a folder, not a file"},
        {"./sub/x100/ne", " is a folder, not a file"},
    };
    for (const Case& c : cases) {
        e2e::RunOptions o;
        o.Args = {"/F" + c.Name};
        o.Keys = "\x1b";
        o.Env = {"RAVLET_SOUND=off", "HOME=" + home};
        RunResult r = e2e::RunProgram(dir.Path, o);
        EXPECT_EQ(r.Status, 2) << c.Name;
        EXPECT_EQ(r.Err, "ravlet: /F: " + c.Name + c.Why + "; nothing was converted\n") << c.Name;
        EXPECT_EQ(r.Out.find("Press any key to continue"), std::string::npos) << c.Name << r.Out;
        // The "ERROR" window names it as typed too (a long name by its two ends).
        if (c.Name.size() < 30) {
            EXPECT_NE(r.Out.find("File " + c.Name + " "), std::string::npos) << c.Name << r.Out;
        }
    }
}

// With the echo on, the end lines give each reason with its count too,
// naming the file.
TEST(EndOfRun, EchoOnTheEndLinesGiveEachReason) {
    e2e::RunDir dir;
    WriteFile(dir / "DATA/Q.TXT", Capture + Quote("A|B", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n");
    mkdir((dir / "DATA/XYZ.STK").c_str(), 0755);
    RunResult r = RunIn(dir.Path, {"/FQ.TXT"});
    EXPECT_EQ(r.Status, 1);
    std::vector<std::string> lines = EndLines(r.Out);
    ASSERT_EQ(lines.size(), 3u) << r.Out;
    EXPECT_EQ(lines[1], "ravlet: 2 not stored: DATA\\XYZ.STK is a folder, not a file");
    EXPECT_EQ(lines[2], "ravlet: 1 not stored: DATA\\A|B.STK: symbol is not a file name");
}

// -h, --help, -? and /? give the usage; nothing runs.
TEST(EndOfRun, HelpOptionsGiveTheUsage) {
    for (const char* arg : {"-h", "--help", "-?", "/?"}) {
        e2e::RunDir dir;
        RunResult r = RunIn(dir.Path, {arg});
        EXPECT_EQ(r.Status, 0) << arg;
        EXPECT_EQ(r.Out.rfind("Usage: ravlet ", 0), 0u) << arg << r.Out;
        EXPECT_EQ(r.Err, "") << arg;
    }
}

// With DOSBox as the launcher, the drives its configuration mounts are
// ravlet's too; a RAVLET_DRIVE_<L> wins over it.
TEST(EndOfRun, DriveCFromDosBoxConfiguration) {
    e2e::RunDir dir;
    std::string home = dir / "home", confC = dir / "dos/c", varC = dir / "other/c";
    for (const std::string& d : {home + "/.dosbox", confC + "/KVELDRIN/DATA", varC + "/KVELDRIN/DATA"})
        std::filesystem::create_directories(d);
    WriteFile(home + "/.dosbox/dosbox-0.74-3.conf",
              "[sdl]\nfullscreen=false\n[autoexec]\n# drives\nmount c ~/../dos/c\nc:\n");
    WriteFile(dir / "KVELDRIN.DEF", "C:\\KVELDRIN\\DATA,0,,,,,COLOR\r\n");
    WriteFile(dir / "Q.TXT", Capture);
    struct Case {
        std::vector<std::string> Env;
        std::string Stored;
    } cases[] = {
        {{"RAVLET_LAUNCHER=dosbox"}, confC},
        {{"RAVLET_LAUNCHER=dosbox", "RAVLET_DRIVE_C=" + varC}, varC},
        {{"RAVLET_LAUNCHER=dosbox -conf " + home + "/.dosbox/dosbox-0.74-3.conf"}, confC},
    };
    for (const Case& c : cases) {
        e2e::RunOptions o;
        o.Args = {"/F.\\Q.TXT", "/NE"};
        o.Env = c.Env;
        o.Env.push_back("HOME=" + home);
        o.Env.push_back("RAVLET_SOUND=off");
        RunResult r = e2e::RunProgram(dir.Path, o);
        EXPECT_EQ(r.Status, 0) << c.Env.back() << r.Out;
        EXPECT_EQ(ReadFile(c.Stored + "/KVELDRIN/DATA/XYZ.STK"), XyzRecords) << c.Env.back();
        std::filesystem::remove(c.Stored + "/KVELDRIN/DATA/XYZ.STK");
        std::filesystem::remove(c.Stored + "/KVELDRIN/DATA/ABC.STK");
    }
    // Without DOSBox as the launcher its configuration means nothing here.
    RunResult r = RunIn(dir.Path, {"/F.\\Q.TXT", "/NE"});
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_NE(r.Out.find("drive C: not mapped: set RAVLET_DRIVE_C"), std::string::npos) << r.Out;
}

}  // namespace
