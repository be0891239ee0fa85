/*
 * Checks how mount lines are read out of DOSBox configuration text and which configuration files a
 * DOSBox command line leads to. The first test hands the text straight to DosBoxMounts and
 * flattens the result with Shown; the second lays out files on disk and compares the names
 * DosBoxConfigFiles returns. Both depend on HOME, which HomeSet holds for the length of a scope,
 * and the second also on the current directory.
 */
#include "handover/dosboxconf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>

#include "support/files.h"
#include "support/temp_dir.h"

namespace {

// The order of the mounts shows in the text, so C then D gives "C=/c;D=/d;", and no mounts give
// "".
std::string Shown(const std::vector<DosBoxMount>& mounts) {
    std::string out;
    for (const DosBoxMount& m : mounts) out += std::string(1, m.Letter) + "=" + m.HostDir + ";";
    return out;
}

// Only the mount lines of [autoexec] count; nothing of the file is run.
// HOME as a test sets it, and back again after.
struct HomeSet {
    std::string Old;
    // Tells an unset HOME from an empty one; Old means something only when this is true.
    bool Had;
    explicit HomeSet(const std::string& home) : Had(getenv("HOME") != nullptr) {
        // Copied before setenv, which may change the string getenv points to.
        if (Had) Old = getenv("HOME");
        setenv("HOME", home.c_str(), 1);
    }
    ~HomeSet() {
        if (Had)
            setenv("HOME", Old.c_str(), 1);
        else
            unsetenv("HOME");
    }
};

TEST(DosBoxMounts, ReadsTheMountLinesOfAutoexec) {
    // The ~/dos/c of the first row becomes /home/me/dos/c through this value.
    HomeSet home("/home/me");
    struct Case {
        const char* Name;
        std::string Config, Mounts;
    } cases[] = {
        {"the usual", "[sdl]\nfullscreen=false\n\n[autoexec]\n# You can put your MOUNT lines here.\nmount c ~/dos/c\nc:\n",
         "C=/home/me/dos/c;"},
        {"letter case, \"c:\", @, CR LF", "[AutoExec]\r\n@MOUNT C: /srv/dos\r\n", "C=/srv/dos;"},
        {"quoted path with blanks", "[autoexec]\nmount d \"/home/me/my dos/d\"\n", "D=/home/me/my dos/d;"},
        {"options before and after", "[autoexec]\nmount -t dir e /e -label DATA\nmount f -freesize 100 /f\n",
         "E=/e;F=/f;"},
        {"indented, tabs", "[autoexec]\n   mount\tc\t/c\n", "C=/c;"},
        {"mount in another section", "[dos]\nmount c /nope\n[autoexec]\nmount d /d\n[ipx]\nmount e /nope\n", "D=/d;"},
        {"a letter mounted twice keeps the first", "[autoexec]\nmount c /first\nmount c /second\n", "C=/first;"},
        {"unmounted again", "[autoexec]\nmount c /c\nmount -u c\nmount c /later\n", "C=/later;"},
        {"not mount commands", "[autoexec]\nimgmount d /cd.iso -t iso\nmounted c /x\nrem mount c /x\nmount\nmount c\n",
         ""},
        {"a bad letter", "[autoexec]\nmount cd /x\nmount 1 /x\n", ""},
        {"no autoexec", "[sdl]\nmount c /c\n", ""},
        {"relative path as written", "[autoexec]\nmount c dos/c\n", "C=dos/c;"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shown(DosBoxMounts(c.Config)), c.Mounts) << c.Name;
}

// -conf names the files; without it dosbox.conf here, else the newest of
// ~/.dosbox/dosbox-*.conf.
TEST(DosBoxConfigFiles, FindsTheFilesDosBoxReads) {
    support::ScratchDir t("conf");
    std::string home = t / "home";
    WriteFile(home + "/.dosbox/dosbox-0.74.conf", "");
    WriteFile(home + "/.dosbox/dosbox-0.74-3.conf", "");
    WriteFile(home + "/.dosbox/other.conf", "");
    home = std::filesystem::canonical(home).string();  // as the program finds its home folder
    // An old modification time makes dosbox-0.74-3.conf the newer one for certain; by name alone
    // it would sort first, as '-' comes before '.'. The file other.conf is written later still,
    // but does not fit the pattern.
    timespec times[2] = {{1000, 0}, {1000, 0}};
    utimensat(AT_FDCWD, (home + "/.dosbox/dosbox-0.74.conf").c_str(), times, 0);
    HomeSet homeSet(home);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(t.Path.c_str()), 0);
    WriteFile(t / "my.conf", "");

    using Words = std::vector<std::string>;
    EXPECT_EQ(DosBoxConfigFiles(Words{"dosbox"}), Words{home + "/.dosbox/dosbox-0.74-3.conf"});
    // The option counts in any letter case, a missing file is dropped, and the name comes back as
    // written.
    EXPECT_EQ(DosBoxConfigFiles(Words{"dosbox", "-conf", "my.conf", "-CONF", "missing.conf"}), Words{"my.conf"});
    // A -conf that names no existing file does not fall back to the home folder.
    EXPECT_EQ(DosBoxConfigFiles(Words{"dosbox", "-conf", "missing.conf"}), Words{});
    // Written only now, because it would have won over the home folder's file in the first check.
    WriteFile(t / "dosbox.conf", "");
    EXPECT_EQ(DosBoxConfigFiles(Words{"dosbox"}), Words{"dosbox.conf"});
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
