// The hand-over to the charting program, end to end: through the real
// DOSBox, headless, with a small DOS program that reads what ravlet stored;
// through a wrapper of the user's own; and every start that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_support.h"

namespace {

using e2e::ReadFile;
using e2e::WriteFile;

const std::string Q1 = Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14");
const std::string Q2 = Quote("ABC D", "1234", "9.875", "9.500", "10.125", "15:42");
const std::string Q3 = Quote("XYZ", "100", "46.000", "45.000", "45.500", "05/15");
const std::string Capture = "CompuServe Information Manager\r\n" + Q1 + "\r\n" + Q2 + "\r\n" + Q3 + "\r\n";
const std::string XyzRecords = "\"1992-05-14\",45.250,44.125,44.875,12345\r\n"
                               "\"1992-05-15\",46.000,45.000,45.500,100\r\n";

// Runs argv (no shell) and hands back its exit status.
int Run(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stand-in charting program, assembled from tests/e2e/dos/readstk.asm.
bool BuildDosProgram(const std::string& exe) {
    return Run({"nasm", "-f", "bin", "-o", exe, RAVLET_SOURCE_DIR "/tests/e2e/dos/readstk.asm"}) == 0;
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

struct DosBoxCase {
    const char* Name;
    std::string Drive;     // folder of drive C below the run's folder, "" for none
    std::string Kveldrin;  // the package's folder below the run's folder
    std::string Settings;  // KVELDRIN.DEF
    std::string Launcher;
};

void PrintTo(const DosBoxCase& c, std::ostream* os) { *os << c.Name; }

struct DosBoxHandOver : ::testing::TestWithParam<DosBoxCase> {};

// ravlet converts with "/$" and becomes DOSBox; the DOS program finds the
// data directory through KVELDRIN.DEF in its current directory and copies the
// price history it reads there to OUT.TXT; DOSBox then ends by itself.
TEST_P(DosBoxHandOver, TheDosProgramReadsWhatRavletStored) {
    const DosBoxCase& c = GetParam();
    std::string root = support::MakeTempDir("dosbox");
    std::string home = root + "/home", pkg = root + "/" + c.Kveldrin;
    MakeDirs(home);
    MakeDirs(pkg + "/DATA");
    ASSERT_TRUE(BuildDosProgram(pkg + "/KVELDRIN.EXE")) << "nasm could not build the DOS program";
    WriteFile(pkg + "/KVELDRIN.DEF", c.Settings);
    WriteFile(pkg + "/DATA/QUOTES.TXT", Capture);

    e2e::RunOptions o;
    o.Args = {"/FQUOTES.TXT", "/$", "/NE"};
    o.Env = {"HOME=" + home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "RAVLET_LAUNCHER=" + c.Launcher,
             "RAVLET_SOUND=off"};
    if (!c.Drive.empty()) o.Env.push_back("RAVLET_DRIVE_C=" + root + "/" + c.Drive);
    o.DeadlineSeconds = 50;
    e2e::RunResult r = e2e::RunProgram(pkg, o);

    // DOSBox ran in ravlet's place and has ended: the process exited.
    ASSERT_FALSE(r.Hung) << r.Err;
    EXPECT_EQ(r.Signal, 0);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // It was DOSBox, with the temporary HOME: no user configuration read.
    EXPECT_NE(r.Out.find("DOSBox version"), std::string::npos) << r.Out;
    EXPECT_TRUE(std::filesystem::exists(home + "/.dosbox")) << r.Err;
    EXPECT_EQ(ReadFile(pkg + "/DATA/XYZ.STK"), XyzRecords);
    EXPECT_EQ(ReadFile(pkg + "/OUT.TXT"), ReadFile(pkg + "/DATA/XYZ.STK"));
    support::RemoveTree(root);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DosBoxHandOver,
    ::testing::Values(
        // The README's layout: C:\KVELDRIN\DATA on drive C.
        DosBoxCase{"DriveC", "my dos/c", "my dos/c/KVELDRIN", "C:\\KVELDRIN\\DATA,0,,,,,COLOR\r\n", "dosbox"},
        // No drive at all and a folder with no DOS name: it becomes C:\, and
        // the relative DATA\ is the same folder to both; the user's own
        // words and a path to DOSBox.
        DosBoxCase{"NoDrive", "", "Kveldrin Charts", "DATA\\,0,,,,,COLOR\r\n", "/usr/bin/dosbox -exit"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A wrapper of the user's own gets the placeholders filled in, quoted words
// whole, and nothing added; it runs in ravlet's place (its status is the run's).
TEST(GeneralLauncher, PlaceholdersAndQuotesReachTheWrapper) {
    std::string root = support::MakeExecDir("launcher");
    std::string pkg = root + "/c/KVELDRIN", tools = root + "/my tools";
    MakeDirs(pkg + "/DATA");
    MakeDirs(tools);
    WriteFile(pkg + "/KVELDRIN.EXE", "MZ");
    WriteFile(pkg + "/DATA/QUOTES.TXT", Capture);
    WriteFile(pkg + "/KVELDRIN.DEF", "C:\\KVELDRIN\\DATA,0,,,,,COLOR\r\n");
    WriteFile(tools + "/run dos", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > ARGS.TXT\nexit 7\n");
    chmod((tools + "/run dos").c_str(), 0755);

    struct Case {
        std::string Launcher, Args;
    } cases[] = {
        {"'" + tools + "/run dos' -c \"cd {doscwd}\" {dosdrive} {dosname} --c='{drive:C}' {path}",
         "[-c][cd C:\\KVELDRIN][C:][KVELDRIN.EXE][--c=" + root + "/c][" + pkg + "/KVELDRIN.EXE]"},
        {"\"" + tools + "/run dos\" -x \"a  b\"", "[-x][a  b][./KVELDRIN.EXE]"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(pkg + "/ARGS.TXT");
        e2e::RunOptions o;
        o.Args = {"/FQUOTES.TXT", "/$", "/NE"};
        o.Env = {"RAVLET_LAUNCHER=" + c.Launcher, "RAVLET_DRIVE_C=" + root + "/c", "RAVLET_SOUND=off"};
        e2e::RunResult r = e2e::RunProgram(pkg, o);
        EXPECT_EQ(r.Status, 7) << c.Launcher;
        EXPECT_EQ(ReadFile(pkg + "/ARGS.TXT"), c.Args) << c.Launcher;
    }
    support::RemoveTree(root);
}

// Every start that fails: the reason on standard error and on the screen
// report, the window, and status 3 even when records were lost as well.
TEST(FailedHandOver, SaysWhyAndEndsWithStatusThree) {
    const std::string dosWhy = "a DOS program: set RAVLET_LAUNCHER to a DOS emulator (e.g. dosbox)";
    struct Case {
        const char* Name;
        std::string Program;   // KVELDRIN.EXE's bytes, "" for none
        mode_t Mode;
        std::string Launcher;  // "" for none
        std::vector<std::string> Args;
        std::string Keys;
        std::string Err;       // the line on standard error
        bool NotFoundLine;     // the trap's line on row 15
    } cases[] = {
        {"launcher missing", "MZ", 0644, "dosboxx -exit", {"/FQUOTES.TXT", "/$"}, "",
         "ravlet: could not start the launcher dosboxx (RAVLET_LAUNCHER): not found on PATH\n", false},
        {"program missing", "", 0644, "dosbox", {"/FQUOTES.TXT", "/$"}, "",
         "ravlet: could not start KVELDRIN.EXE: not found in the current directory or on PATH\n", true},
        {"not executable", "#!/bin/sh\nexit 0\n", 0644, "", {"/FQUOTES.TXT", "/$"}, "",
         "ravlet: could not start KVELDRIN.EXE: not executable (permission denied)\n", false},
        {"DOS program without a launcher", "MZ\x0f\x01", 0755, "", {"/FQUOTES.TXT", "/$"}, "",
         "ravlet: could not start KVELDRIN.EXE: " + dosWhy + "\n", false},
        {"$ at the prompt", "MZ\x0f\x01", 0644, "", {}, "$\r",
         "ravlet: could not start KVELDRIN.EXE: " + dosWhy + "\n", false},
        {"a bad setting", "MZ", 0644, "dosbox -c 'mount", {"/FQUOTES.TXT", "/$"}, "",
         "ravlet: could not start KVELDRIN.EXE: RAVLET_LAUNCHER has an unclosed '\n", false},
    };
    for (const Case& c : cases) {
        e2e::RunDir dir(true);
        WriteFile(dir / "DATA/QUOTES.TXT", Capture);
        if (!c.Program.empty()) {
            WriteFile(dir / "KVELDRIN.EXE", c.Program);
            chmod((dir / "KVELDRIN.EXE").c_str(), c.Mode);
        }
        e2e::RunOptions o;
        o.Args = c.Args;
        o.Keys = c.Keys;
        o.Env = {"PATH=" + dir.Path + "/DATA", "RAVLET_SOUND=off"};
        if (!c.Launcher.empty()) o.Env.push_back("RAVLET_LAUNCHER=" + c.Launcher);
        e2e::RunResult r = e2e::RunProgram(dir.Path, o);
        EXPECT_EQ(r.Status, 3) << c.Name << "\n" << r.Out;
        EXPECT_EQ(r.Err, c.Err) << c.Name;
        EXPECT_NE(r.Out.find("Could not start "), std::string::npos) << c.Name << "\n" << r.Out;
        EXPECT_NE(r.Out.find("Press any key to continue."), std::string::npos) << c.Name;
        EXPECT_EQ(r.Out.find("File KVELDRIN.EXE not found!") != std::string::npos, c.NotFoundLine) << c.Name;
        if (!c.Args.empty()) {
            EXPECT_EQ(ReadFile(dir / "DATA/XYZ.STK"), XyzRecords) << c.Name;
        }
    }

    // Records lost and the start failed: the failed start is the status.
    e2e::RunDir dir(true);
    WriteFile(dir / "DATA/QUOTES.TXT", Capture);
    MakeDirs(dir / "DATA/XYZ.STK");  // a folder where the file should be
    e2e::RunOptions o;
    o.Args = {"/FQUOTES.TXT", "/$"};
    o.Env = {"PATH=" + dir.Path + "/DATA", "RAVLET_SOUND=off"};
    e2e::RunResult r = e2e::RunProgram(dir.Path, o);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err, "ravlet: 2 records could not be stored: DATA\\XYZ.STK is a folder, not a file\n"
                     "ravlet: could not start KVELDRIN.EXE: not found in the current directory or on PATH\n");
}

}  // namespace
