/*
 * Checks how DosToHost turns DOS paths into host paths and how DosFindInHostDir looks up one name
 * in a host directory. Both return 0 or an error code and hand the path back through their last
 * argument. The expected paths carry the letter case stored under T, which often differs from the
 * case asked for.
 */
#include "dos/dospath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/errtrap.h"
#include "support/child.h"
#include "support/dos_drive.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

// Host is compared only when Code is 0. With MustExist false a missing last name is accepted as
// typed, but a missing folder before it still fails: C:\DATA\NEW.stk maps, C:\NODIR\X.TXT does
// not.
struct MapCase {
    const char* Dos;
    bool MustExist;
    int Code;
    const char* Host;  // under the temp dir
};

TEST_F(DosPathTest, MapsDosPathsToHostPaths) {
    const MapCase cases[] = {
        {"C:\\DATA\\QUOTES.TXT", true, 0, "c/DATA/QUOTES.TXT"},
        {"c:/data/quotes.txt", true, 0, "c/DATA/QUOTES.TXT"},          // lower-case drive, slashes
        {"C:DATA\\QUOTES.TXT", true, 0, "c/DATA/QUOTES.TXT"},           // relative to the drive
        {"C:\\DATA/QUOTES.TXT", true, 0, "c/DATA/QUOTES.TXT"},          // both separators
        {"C:\\\\DATA\\\\QUOTES.TXT", true, 0, "c/DATA/QUOTES.TXT"},     // doubled separators
        {"C:\\DATA\\..\\DATA\\.\\QUOTES.TXT", true, 0, "c/DATA/QUOTES.TXT"},
        {"C:\\..\\..\\DATA\\QUOTES.TXT", true, 0, "c/DATA/QUOTES.TXT"}, // ".." stops at the drive
        {"C:..\\DATA\\QUOTES.TXT", true, 0, "c/DATA/QUOTES.TXT"},
        {"C:\\MIXED\\FILE.TXT", true, 0, "c/Mixed/File.Txt"},
        {"C:\\both\\abc.txt", true, 0, "c/both/abc.txt"},               // exact spelling first
        {"C:\\both\\ABC.txt", true, 0, "c/both/ABC.txt"},
        {"C:\\both\\Abc.TXT", true, 0, "c/both/Abc.TXT"},
        {"C:\\both\\aBC.TXT", true, 0, "c/both/ABC.txt"},               // else the first spelling
        {"C:\\DATA\\NEW.stk", false, 0, "c/DATA/NEW.stk"},              // a new file's spelling
        {"C:\\data\\new.STK", false, 0, "c/DATA/new.STK"},
        {"C:\\data\\quotes.txt", false, 0, "c/DATA/QUOTES.TXT"},
        {"C:\\DATA\\", true, 0, "c/DATA"},
        {"C:", true, 0, "c"},
        {"C:\\DATA\\NEW.STK", true, ErrFileNotFound, ""},
        {"C:\\NODIR\\X.TXT", false, ErrPathNotFound, ""},
        {"C:\\NODIR\\X.TXT", true, ErrPathNotFound, ""},
        {"C:\\DATA\\QUOTES.TXT\\X", false, ErrPathNotFound, ""},       // a file is no directory
        {"C:\\DATA\\NEW\\", false, ErrPathNotFound, ""},
        {"Q:\\DATA\\X.TXT", false, ErrDeviceUnavailable, ""},
        {"q:X.TXT", false, ErrDeviceUnavailable, ""},
        {"", false, ErrBadFileName, ""},
        {"C:\\DATA\\A:B", false, ErrBadFileName, ""},
    };
    for (const MapCase& c : cases) {
        // The marker shows that a failed call leaves host as it was.
        std::string host = "unchanged";
        int code = DosToHost(c.Dos, c.MustExist, host);
        EXPECT_EQ(code, c.Code) << c.Dos;
        if (c.Code == 0)
            EXPECT_EQ(host, T / c.Host) << c.Dos;
        else
            EXPECT_EQ(host, "unchanged") << c.Dos;
    }
}

TEST_F(DosPathTest, ALeadingSeparatorStartsAtTheHostRoot) {
    std::string host;
    ASSERT_EQ(DosToHost(Dos(T / "c/data/quotes.txt"), true, host), 0);
    EXPECT_EQ(host, T / "c/DATA/QUOTES.TXT");
    // More ".." than the folder is deep stops at the root.
    std::string up;
    // One step up for each slash: a T.Path of /tmp/ab has two, and /x/y adds two more than its
    // depth.
    for (char c : T.Path + "/x/y")
        if (c == '/') up += "..\\";
    ASSERT_EQ(DosToHost(Dos(T.Path) + "\\" + up + Dos(T.Path.substr(1)) + "\\C\\DATA", true, host), 0);
    EXPECT_EQ(host, T / "c/DATA");
}

TEST_F(DosPathTest, NameTooLongIsABadFileName) {
    std::string host;
    // With MustExist false a missing file would be accepted, so the failure comes from the
    // 300-character name.
    EXPECT_EQ(DosToHost("C:\\DATA\\" + std::string(300, 'A'), false, host), ErrBadFileName);
}

TEST_F(DosPathTest, AMappedDriveWhoseDirectoryIsGoneIsUnavailable) {
    setenv("RAVLET_DRIVE_Q", (T / "nothing").c_str(), 1);
    std::string host;
    // EXPECT rather than ASSERT lets the test go on to unsetenv, so the variable does not leak
    // into later tests.
    EXPECT_EQ(DosToHost("Q:\\X.TXT", false, host), ErrDeviceUnavailable);
    unsetenv("RAVLET_DRIVE_Q");
}

TEST_F(DosPathTest, RelativePathsFollowTheCurrentDirectory) {
    // chdir acts on the whole process, so it is called inside InChild, and the results come back
    // as one string.
    std::string got = InChild([&] {
        if (chdir((T / "c/Mixed").c_str()) != 0) return std::string("chdir");
        std::string out, host;
        // From c/Mixed two steps up reach the temp dir, so the third path finds data as DATA and
        // keeps x.new as typed. The host paths stay relative.
        for (const char* p : {"file.txt", "..\\DATA\\QUOTES.TXT", "..\\..\\c\\data\\x.new", "..\\..\\..\\"}) {
            int code = DosToHost(p, false, host);
            out += std::to_string(code) + "=" + (code == 0 ? host : "") + ";";
        }
        return out;
    });
    EXPECT_EQ(got, "0=File.Txt;0=../DATA/QUOTES.TXT;0=../../c/DATA/x.new;0=../../..;");
}

// ---- Reading lines ----


TEST_F(DosPathTest, FindInHostDir) {
    std::string host;
    EXPECT_EQ(DosFindInHostDir(T / "c/Mixed", "FILE.TXT", host), 0);
    EXPECT_EQ(host, T / "c/Mixed/File.Txt");
    // No exact abc.TXT is stored, so the choice falls on ABC.txt, the first in byte order of the
    // spellings in the table above.
    EXPECT_EQ(DosFindInHostDir(T / "c/both", "abc.TXT", host), 0);
    EXPECT_EQ(host, T / "c/both/ABC.txt");
    EXPECT_EQ(DosFindInHostDir(T / "c/Mixed", "NONE", host), ErrFileNotFound);
    // A name with a separator is refused, although ../DATA exists.
    EXPECT_EQ(DosFindInHostDir(T / "c/Mixed", "../DATA", host), ErrBadFileName);
}

}  // namespace
