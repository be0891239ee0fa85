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

// The last line of the report.
std::string LastLine(const std::string& out) {
    std::string text = out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

RunResult RunIn(const std::string& dir, const std::vector<std::string>& args, const std::string& keys = "") {
    e2e::RunOptions o;
    o.Args = args;
    o.Keys = keys;
    o.Env = {"RAVLET_SOUND=off"};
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
        {"some lost", true, true, {"/FQ.TXT", "/NE"}, "", 1, "1 record stored in 1 file in {DATA} (DATA\\), 2 not stored"},
        {"no settings file", false, false, {"/FDATA\\Q.TXT", "/NE"}, "", 0,
         "3 records stored in 2 files in {DIR} (the current folder: no KVELDRIN.DEF here)"},
        {"nothing converted", true, false, {}, "\x1b", 0, "nothing converted; data directory {DATA} (DATA\\)"},
    };
    for (const Case& c : cases) {
        e2e::RunDir dir;
        if (!c.Settings) std::filesystem::remove(dir / "KVELDRIN.DEF");
        WriteFile(dir / "DATA/Q.TXT", Capture);
        if (c.LoseXyz) mkdir((dir / "DATA/XYZ.STK").c_str(), 0755);
        RunResult r = RunIn(dir.Path, c.Args, c.Keys);
        EXPECT_EQ(r.Status, c.Status) << c.Name << r.Out;
        std::string line = "ravlet: " + c.Line;
        size_t at = line.find("{DATA}");
        if (at != std::string::npos) line.replace(at, 6, Real(dir / "DATA"));
        at = line.find("{DIR}");
        if (at != std::string::npos) line.replace(at, 5, Real(dir.Path));
        EXPECT_EQ(LastLine(r.Out), line) << c.Name;
        // The files went where the line says.
        if (c.Settings && !c.LoseXyz && !c.Args.empty()) {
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
                         "  2 not stored: not a file\n"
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
        {"/F/home/nobody/Q.TXT",
         "ravlet: /F/HOME/NOBODY/Q.TXT: a \"/\" in the name asks for a listing; write directories with \"\\\" or "
         "give an existing file\n"},
        {"/F*.TXT", "ravlet: /F*.TXT: the name asks for a listing; nothing was converted\n"},
        {"/FNOPE.TXT", "ravlet: /F: DATA\\NOPE.TXT not found; nothing was converted\n"},
        {"/FQ:\\Q.TXT", "ravlet: /F: Q:\\Q.TXT cannot be opened: drive Q: not mapped: set RAVLET_DRIVE_Q; nothing was "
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
