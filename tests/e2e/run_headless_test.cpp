// Runs build/ravlet as a script or cron job would: no terminal, keys on
// standard input, the report on standard output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/run_support.h"

namespace {

using e2e::RunResult;

// Each test gets a fresh fixture, so its DATA directory starts out empty and no test sees
// histories written by another.
class HeadlessRun : public ::testing::Test {
protected:
    e2e::RunDir Scratch{true};  // "$" runs a charting program of its own from here
    // Initialised from Scratch, so it must stay declared after it: members are built in
    // declaration order.
    std::string dir = Scratch.Path;

    // Runs the program in dir at a fixed date, keys from `keys`.
    RunResult Run(const std::vector<std::string>& args, const std::string& keys,
                  const std::vector<std::string>& env = {}) {
        // Options not set here keep their defaults: the clock starts at noon on 1992-05-14, and a
        // run still going after 120 seconds is killed, leaving Status at -1.
        e2e::RunOptions o;
        o.Args = args;
        o.Keys = keys;
        o.Env = env;
        return e2e::RunProgram(dir, o);
    }
};

// The three escaped bytes are the UTF-8 form of the shade character U+2592. The leading blanks are
// part of the match, so the checks cover the banner's indentation too.
const std::string Banner = "                   \xe2\x96\x92 KvelDriN data conversion completed \xe2\x96\x92";

TEST_F(HeadlessRun, ConvertsTheFileNamedWithF) {
    // The second quote carries a time of day instead of a date and is stored under the clock's
    // day, 1992-05-14. The blank in its symbol becomes an underscore in the file name.
    WriteFile(dir + "/DATA/Q.TXT", "header line\r\n" + Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14") +
                                  "\r\n" + Quote("ABC D", "1234", "9.875", "9.500", "10.125", "15:42") + "\r\n" +
                                  Quote("XYZ", "100", "46.000", "45.000", "45.500", "05/15") + "\r\n");
    // /X100 multiplies the volume: 12345 is stored as 1234500 and 100 as 10000.
    RunResult r = Run({"/FQ.TXT", "/X100", "/NE"}, "");
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_EQ(ReadFile(dir + "/DATA/XYZ.STK"),
              "\"1992-05-14\",45.250,44.125,44.875,1234500\r\n"
              "\"1992-05-15\",46.000,45.000,45.500,10000\r\n");
    EXPECT_EQ(ReadFile(dir + "/DATA/ABC_D.STK"), "\"1992-05-14\",9.875,9.500,%10.125,123400\r\n");
    EXPECT_NE(r.Out.find("...END OF DATA"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(Banner), std::string::npos) << r.Out;
}

TEST_F(HeadlessRun, MissingFileShowsTheErrorWindowAndTheNextLoopTestEnds) {
    // Escape at the prompt after the window: the run ends although no file
    // was converted, since "/F" set Finished; the status tells a script.
    RunResult r = Run({"/FNOPE.TXT"}, "\x1b");
    // A missing source gives 2, distinct from the 1 of a target that cannot be written.
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Out.find("File DATA\\NOPE.TXT not found!"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("ERROR"), std::string::npos);
    EXPECT_NE(r.Out.find(Banner), std::string::npos) << r.Out;
}

TEST_F(HeadlessRun, EscapeAndEmptyInputEndWithTheBanner) {
    // The empty string leaves standard input at its end from the start; the prompt must take that
    // as a reason to stop, not wait for a key.
    for (const std::string keys : {"\x1b", "\r", ""}) {
        RunResult r = Run({}, keys);
        EXPECT_EQ(r.Status, 0);
        EXPECT_NE(r.Out.find(Banner), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("Ravlet, the CompuServe CIM converter, will translate"), std::string::npos);
    }
}

TEST_F(HeadlessRun, ListsFilesAndPauses) {
    WriteFile(dir + "/DATA/ONE.TXT", "");
    WriteFile(dir + "/DATA/two.txt", "");
    WriteFile(dir + "/DATA/THREE.STK", "");
    // The x answers the pause after the listing; the input then runs out, which ends the run.
    RunResult all = Run({}, "?\rx");
    EXPECT_NE(all.Out.find("ONE.TXT"), std::string::npos) << all.Out;
    EXPECT_NE(all.Out.find("THREE.STK"), std::string::npos);
    EXPECT_NE(all.Out.find("Press any key to continue....."), std::string::npos);
    RunResult txt = Run({}, "*.TXT\rx");
    EXPECT_NE(txt.Out.find("ONE.TXT"), std::string::npos) << txt.Out;
    // The pattern is in capitals, so this name shows that matching ignores case.
    EXPECT_NE(txt.Out.find("two.txt"), std::string::npos);
    EXPECT_EQ(txt.Out.find("THREE.STK"), std::string::npos);
}

TEST_F(HeadlessRun, DollarStartsTheChartingProgramInPlace) {
    // The shell replaces $$ with its process number, which differs from run to run, so only the
    // text before it is checked.
    WriteFile(dir + "/KVELDRIN.EXE", "#!/bin/sh\necho \"chart started $$\"\n");
    chmod((dir + "/KVELDRIN.EXE").c_str(), 0755);
    RunResult r = Run({}, "Q$\r");
    EXPECT_EQ(r.Status, 0);
    // This also guards the order check below: a missing text gives npos, which any found position
    // would be less than.
    EXPECT_NE(r.Out.find("chart started"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("conversion completed"), std::string::npos) << r.Out;
    // The screen so far comes first.
    EXPECT_LT(r.Out.find("Convert [path\\]FILE.EXT"), r.Out.find("chart started"));
}

TEST_F(HeadlessRun, FailingTargetGivesStatusOne) {
    WriteFile(dir + "/DATA/Q.TXT", Quote("GOOD", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
                                  Quote("BAD", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n");
    // Unlike a read-only file, this stops the write even when the test runs as root.
    mkdir((dir + "/DATA/BAD.STK").c_str(), 0755);  // a directory where the file should be
    RunResult r = Run({"/FQ.TXT", "/NE"}, "");
    EXPECT_EQ(r.Status, 1) << r.Out;
    // One failing symbol must not cost the others their records. Without /X100 the volume stays 1.
    EXPECT_EQ(ReadFile(dir + "/DATA/GOOD.STK"), "\"1992-05-14\",1.000,1.000,1.000,1\r\n");
}

TEST_F(HeadlessRun, HelpAndVersionNeedNoScreen) {
    RunResult help = Run({"--help"}, "");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("/NE"), std::string::npos);
    RunResult version = Run({"--version"}, "");
    EXPECT_EQ(version.Status, 0);
    // Searching backwards from position 0 can match only at the very start, so nothing may be
    // printed ahead of the name.
    EXPECT_EQ(version.Out.rfind("ravlet ", 0), 0u) << version.Out;
}

}  // namespace
