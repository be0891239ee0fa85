/*
 * Checks how the launcher text becomes an argument list: it is split into words, DOSBox and DOS
 * names are recognised, and drives, current directory and program are turned into arguments. It
 * also checks how a command is looked up on PATH. Tests that change the environment or the current
 * directory do so inside InChild, which hands back one string to compare. LauncherArgsTest lays
 * out the folders, and its Build goes from drive variables through chdir to LauncherArgs and Join.
 */
#include "handover/launcher.h"
#include "dos/dospath.h"

#include <gtest/gtest.h>

#include "handover/dosworld.h"
#include "support/child.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

// Brackets keep word bounds visible: one word "a b" gives [a b], two words give [a][b], an empty
// word gives [] and an empty list gives nothing.
std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += "[" + w + "]";
    return out;
}

void ClearDrives() {
    for (char l = 'A'; l <= 'Z'; ++l) {
        unsetenv((std::string("RAVLET_DRIVE_") + l).c_str());
        // Environment names are case-sensitive, so the small letter is a variable of its own: for
        // 'C' the sum is 2 + 'a', which is 'c'.
        unsetenv((std::string("RAVLET_DRIVE_") + (char)(l - 'A' + 'a')).c_str());
    }
}

// Quotes may open and close inside a word, so e"f g"h is the single word ef gh. A pair with
// nothing between still makes an empty word, and backslashes stay as they are, which DOS paths
// need.
TEST(SplitLauncher, WordsAndQuotes) {
    struct Case {
        const char* Text;
        const char* Words;
    } cases[] = {
        {"  dosbox \t -conf my.conf ", "[dosbox][-conf][my.conf]"},
        {"wrap \"a b\" 'c \"d\"' e\"f g\"h", "[wrap][a b][c \"d\"][ef gh]"},
        {"x \"\" ''", "[x][][]"},
        {"dosbox -c \"cd C:\\KVELDRIN\\DATA\"", "[dosbox][-c][cd C:\\KVELDRIN\\DATA]"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string reason;
        EXPECT_TRUE(SplitLauncher(c.Text, words, reason)) << c.Text;
        EXPECT_EQ(Join(words), c.Words) << c.Text;
    }
    std::vector<std::string> words;
    std::string reason;
    EXPECT_FALSE(SplitLauncher("dosbox -c \"mount c /x", words, reason));
    EXPECT_EQ(reason, "RAVLET_LAUNCHER has an unclosed \"");
}

// Only the last part of the path counts, so /opt/dosbox/run is judged by "run". The name has to
// begin with dosbox, in any letter case: dosbox-staging passes, mydosbox does not.
TEST(IsDosBox, ByTheNameOfTheProgram) {
    for (const char* yes : {"dosbox", "/usr/bin/dosbox", "DOSBox-X", "dosbox-staging", "./dosbox"})
        EXPECT_TRUE(IsDosBox(yes)) << yes;
    for (const char* no : {"dosemu", "mydosbox", "/opt/dosbox/run", "dosbo", ""}) EXPECT_FALSE(IsDosBox(no)) << no;
}

// One to eight characters, then at most one dot followed by one to three more. LONGERNAME has ten,
// BCDE is an extension of four, and "A." has a dot with nothing after it.
TEST(IsDosName, EightDotThree) {
    for (const char* yes : {"KVELDRIN", "KVELDRIN.EXE", "data", "A.B", "X_1-2~3.$$$"}) EXPECT_TRUE(IsDosName(yes)) << yes;
    for (const char* no : {"", "LONGERNAME", "A.BCDE", "A.", ".X", "A B", "A.B.C", "A+B", "a\xe9"})
        EXPECT_FALSE(IsDosName(no)) << no;
}

// The arguments built in a child that sits in cwd with the given drives.
struct LauncherArgsTest : ::testing::Test {
    support::ScratchDir T{"dos", true};  // in the build tree: some tests run programs from it
    // Failures come back as text without brackets, "chdir" or "failed: " and the reason, so a test
    // can expect a failure in the same way as an argument list.
    std::string Build(const std::string& cwd, const std::vector<std::pair<char, std::string>>& drives,
                      const std::vector<std::string>& launcher, const std::string& program) {
        return InChild([&] {
            // Drives set in the tester's own environment would otherwise add mounts to the result.
            ClearDrives();
            for (auto& [letter, dir] : drives)
                setenv((std::string("RAVLET_DRIVE_") + letter).c_str(), dir.c_str(), 1);
            // LauncherArgs gets no directory as an argument, so the child has to sit in it first.
            // The text is a std::string because all returns of the lambda must have one type.
            if (chdir(cwd.c_str()) != 0) return std::string("chdir");
            std::vector<std::string> args;
            std::string reason;
            if (!LauncherArgs(launcher, program, args, reason)) return "failed: " + reason;
            return Join(args);
        });
    }
    void SetUp() override {
        // A fatal failure here ends the test before files are written under an empty path.
        ASSERT_FALSE(T.Path.empty());
        WriteFile(T / "c/KVELDRIN/KVELDRIN.EXE", "MZ");
        WriteFile(T / "c/KVELDRIN/KVELDRIN.DEF", "C:\\KVELDRIN\\DATA\r\n");
        std::filesystem::create_directories(T / "c/KVELDRIN/DATA");
        // Not a valid DOS name, so a path through this folder cannot be spelled on drive C:.
        std::filesystem::create_directories(T / "c/Long Folder Name");
        std::filesystem::create_directories(T / "elsewhere");
        WriteFile(T / "bin/kveldrin.exe", "MZ");
    }
};

TEST_F(LauncherArgsTest, WithoutPlaceholdersTheHostPathComesLast) {
    EXPECT_EQ(Build(T / "c/KVELDRIN", {}, {"wrap", "-x", "a b"}, "KVELDRIN.EXE"),
              "[wrap][-x][a b][./KVELDRIN.EXE]");
    // The ./ in front keeps a program name that starts with a dash from reading as an option of
    // the launcher.
    EXPECT_EQ(Build(T / "c/KVELDRIN", {}, {"wrap"}, "-odd.exe"), "[wrap][./-odd.exe]");
    EXPECT_EQ(Build(T / "c/KVELDRIN", {}, {"wrap"}, T / "bin/kveldrin.exe"), "[wrap][" + T / "bin/kveldrin.exe]");
}

TEST_F(LauncherArgsTest, DosBoxSeesTheSameDrivesAndCurrentDirectory) {
    std::string c = T / "c", k = T / "c/KVELDRIN";
    struct Case {
        std::string Name, Cwd;
        std::vector<std::pair<char, std::string>> Drives;
        std::vector<std::string> Launcher;
        std::string Program, Want;
    } cases[] = {
        {"the README's layout", k, {{'C', c}}, {"dosbox"}, "KVELDRIN.EXE",
         "[dosbox][-c][mount C \"" + c + "\"][-c][C:][-c][cd \\KVELDRIN][-c][KVELDRIN.EXE][-c][exit]"},
        {"the user's own words first, every drive, a drive to nowhere left out", k,
         {{'D', T / "elsewhere"}, {'C', c + "/"}, {'E', T / "missing"}}, {"/usr/bin/dosbox", "-conf", "my.conf"},
         "KVELDRIN.EXE",
         "[/usr/bin/dosbox][-conf][my.conf][-c][mount C \"" + c + "\"][-c][mount D \"" + T / "elsewhere" +
             "\"][-c][C:][-c][cd \\KVELDRIN][-c][KVELDRIN.EXE][-c][exit]"},
        {"the closest drive holds the current directory", k, {{'C', c}, {'K', k}}, {"dosbox"}, "KVELDRIN.EXE",
         "[dosbox][-c][mount C \"" + c + "\"][-c][mount K \"" + k +
             "\"][-c][K:][-c][cd \\][-c][KVELDRIN.EXE][-c][exit]"},
        {"under no drive: the first free letter from C:", k, {{'C', T / "elsewhere"}}, {"dosbox"}, "KVELDRIN.EXE",
         "[dosbox][-c][mount C \"" + T / "elsewhere" + "\"][-c][mount D \"" + k +
             "\"][-c][D:][-c][cd \\][-c][KVELDRIN.EXE][-c][exit]"},
        {"a way down that is no DOS name: a letter of its own", T / "c/Long Folder Name", {{'C', c}}, {"dosbox"},
         "../KVELDRIN/KVELDRIN.EXE",
         "[dosbox][-c][mount C \"" + c + "\"][-c][mount D \"" + T / "c/Long Folder Name" +
             "\"][-c][D:][-c][cd \\][-c][C:\\KVELDRIN\\KVELDRIN.EXE][-c][exit]"},
        {"a program found on PATH, under no drive", k, {{'C', c}}, {"dosbox"}, T / "bin/kveldrin.exe",
         "[dosbox][-c][mount C \"" + c + "\"][-c][mount D \"" + T / "bin" +
             "\"][-c][C:][-c][cd \\KVELDRIN][-c][D:\\KVELDRIN.EXE][-c][exit]"},
    };
    for (const Case& cs : cases) EXPECT_EQ(Build(cs.Cwd, cs.Drives, cs.Launcher, cs.Program), cs.Want) << cs.Name;
}

// A drive DOSBox's configuration mounts is there already; a variable that
// gives the letter another folder unmounts the configuration's first.
TEST_F(LauncherArgsTest, DrivesFromDosBoxConfigurationAreNotMountedAgain) {
    std::string c = T / "c", k = T / "c/KVELDRIN";
    // Build sets drives only through variables, so the steps are written out here to give C: a
    // default instead.
    std::string fromConfig = InChild([&] {
        ClearDrives();
        DosDriveDefault('C', c);
        if (chdir(k.c_str()) != 0) return std::string("chdir");
        std::vector<std::string> args;
        std::string reason;
        if (!LauncherArgs({"dosbox"}, "KVELDRIN.EXE", args, reason)) return "failed: " + reason;
        return Join(args);
    });
    EXPECT_EQ(fromConfig, "[dosbox][-c][C:][-c][cd \\KVELDRIN][-c][KVELDRIN.EXE][-c][exit]");
    std::string variableWins = InChild([&] {
        ClearDrives();
        // The default and the variable disagree on C:, so the expected list has mount -u C before
        // the new mount.
        DosDriveDefault('C', T / "elsewhere");
        setenv("RAVLET_DRIVE_C", c.c_str(), 1);
        if (chdir(k.c_str()) != 0) return std::string("chdir");
        std::vector<std::string> args;
        std::string reason;
        if (!LauncherArgs({"dosbox"}, "KVELDRIN.EXE", args, reason)) return "failed: " + reason;
        return Join(args);
    });
    EXPECT_EQ(variableWins, "[dosbox][-c][mount -u C][-c][mount C \"" + c +
                                "\"][-c][C:][-c][cd \\KVELDRIN][-c][KVELDRIN.EXE][-c][exit]");
}

TEST_F(LauncherArgsTest, DosBoxMountsAFolderWithBlanksAsOneWord) {
    std::string dir = T / "my dos";
    WriteFile(dir + "/KVELDRIN/KVELDRIN.EXE", "MZ");
    // The whole mount command is one argument after -c, and the quotes inside it hold the folder's
    // blanks together.
    EXPECT_EQ(Build(dir + "/KVELDRIN", {{'C', dir}}, {"dosbox"}, "KVELDRIN.EXE"),
              "[dosbox][-c][mount C \"" + dir + "\"][-c][C:][-c][cd \\KVELDRIN][-c][KVELDRIN.EXE][-c][exit]");
    // The mount command puts the folder between double quotes, so one that holds such a quote is
    // refused. Drive Q: fails the whole list although the program lies on C:.
    std::string quoted = T / "say \"hi\"";
    std::filesystem::create_directories(quoted);
    EXPECT_EQ(Build(T / "c/KVELDRIN", {{'C', T / "c"}, {'Q', quoted}}, {"dosbox"}, "KVELDRIN.EXE"),
              "failed: DOSBox cannot mount " + quoted + " (it holds a \")");
}

TEST_F(LauncherArgsTest, PlaceholdersAreFilledInAndNothingIsAdded) {
    std::string c = T / "c", k = T / "c/KVELDRIN";
    // The program is given by a relative name, yet {path} becomes its full host path. An unknown
    // {other} and a lone brace stay as written.
    EXPECT_EQ(Build(k, {{'C', c}},
                    {"emu", "--c={drive:C}", "-x", "{dosdrive}", "cd {doscwd}", "{dosname}", "{path}", "{other}{"},
                    "KVELDRIN.EXE"),
              "[emu][--c=" + c + "][-x][C:][cd C:\\KVELDRIN][KVELDRIN.EXE][" + k + "/KVELDRIN.EXE][{other}{]");
    // Placeholders make DOSBox one launcher like any other.
    EXPECT_EQ(Build(k, {{'C', c}}, {"dosbox", "-c", "mount c \"{drive:c}\"", "-c", "{dosdrive}"}, "KVELDRIN.EXE"),
              "[dosbox][-c][mount c \"" + c + "\"][-c][C:]");
    // The current directory under no drive: its letter is named too.
    EXPECT_EQ(Build(k, {}, {"emu", "{drive:C}", "{doscwd}"}, "KVELDRIN.EXE"), "[emu][" + k + "][C:\\]");
    // A letter without a folder fails the build instead of leaving an empty word.
    EXPECT_EQ(Build(k, {{'C', c}}, {"emu", "{drive:Q}"}, "KVELDRIN.EXE"),
              "failed: RAVLET_LAUNCHER names drive Q:, which no RAVLET_DRIVE_Q maps to a directory");
}

TEST_F(LauncherArgsTest, FindCommandLooksAsExecvpDoes) {
    WriteFile(T / "p1/tool", "#!/bin/sh\n");
    // Without the execute right this file must not end the search: with p1 before p2 on PATH, the
    // tool in p2 is the one found.
    chmod((T / "p1/tool").c_str(), 0644);
    WriteFile(T / "p2/tool", "#!/bin/sh\n");
    chmod((T / "p2/tool").c_str(), 0755);
    std::filesystem::create_directories(T / "p3/dir");
    std::string got = InChild([&] {
        // Root is not held to file permissions as other users are, so its rights go before the
        // lookups.
        if (!support::DropRootRights()) return std::string("rights");
        std::string r;
        // Appends [path] for a find and (reason) for a failure, so the expected text follows the
        // order of the calls below.
        auto find = [&](const std::string& name) {
            std::string host, reason;
            r += FindCommand(name, host, reason) ? "[" + host + "]" : "(" + reason + ")";
        };
        setenv("PATH", (T / "p1:" + T / "p2").c_str(), 1);
        find("tool");
        find("none");
        // With p2 gone only the tool without execute right is left, which changes the reason. The
        // folder p3/dir is passed over as if it were not there.
        setenv("PATH", (T / "p1:" + T / "p3").c_str(), 1);
        find("tool");
        find("dir");
        // A name with a slash skips PATH: p2 is no longer on it, but the tool is found. The
        // reasons are also more exact here, as p3/dir now gives "not a file".
        find(T / "p2/tool");
        find(T / "p1/tool");
        find(T / "p3/dir");
        find(T / "p3/none");
        return r;
    });
    EXPECT_EQ(got, "[" + T / "p2/tool]" + "(not found on PATH)(found on PATH but not executable)(not found on PATH)[" +
                       T / "p2/tool]" + "(not executable)(not a file)(no such file)");
}

}  // namespace
