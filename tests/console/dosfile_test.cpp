/*
 * Runs the DOS file layer against real files: mapping DOS paths to host paths, reading lines,
 * appending records, mending a torn file end and matching wildcards. The fixture maps drive C to a
 * scratch folder through an environment variable, so a test can name a file in DOS form and then
 * check the host file directly. Failures show in a returned code or in the error globals, which
 * tests clear between cases. Steps that change the current directory, rights or limits belong to
 * the whole process, so they run in a child that hands its result back as text.
 */
#include "console/dosfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include "console/screen.h"
#include "support/child.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"
#include "base/errtrap.h"
#include "base/globals.h"

namespace {

// Backslashes for the slashes of a host path.
std::string Dos(const std::string& host) {
    std::string out = host;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// GoogleTest builds a new fixture object for each test, so T is not shared between them. T is
// destroyed only after TearDown, when the files in it have been closed.
struct DosPathTest : ::testing::Test {
    support::ScratchDir T{"dos", true};  // in the build tree: some tests run programs from it
    void SetUp() override {
        ResetScreen();
        // Some tests expect LastErrorCode to be 0 after a success without setting it themselves,
        // so they rely on this.
        ResetGlobals();
        ASSERT_FALSE(T.Path.empty());
        WriteFile(T / "c/DATA/QUOTES.TXT", "q\r\n");
        WriteFile(T / "c/Mixed/File.Txt", "m");
        // Three spellings of one DOS name, which takes a host file system that tells letter case
        // apart. In byte order ABC.txt comes first, then Abc.TXT, then abc.txt, because capitals
        // sort before small letters.
        WriteFile(T / "c/both/abc.txt", "lower");
        WriteFile(T / "c/both/ABC.txt", "upper");
        WriteFile(T / "c/both/Abc.TXT", "mixed");
        setenv("RAVLET_DRIVE_C", (T / "c").c_str(), 1);
        // Q must have no mapping, even one inherited from the environment: the tests use it as the
        // drive that is not there.
        unsetenv("RAVLET_DRIVE_Q");
    }
    void TearDown() override {
        // This also ends the appender's run, so that no file stays marked as already looked at
        // when the next test begins.
        DosCloseAll();
        unsetenv("RAVLET_DRIVE_C");
    }
};

struct MapCase {
    const char* Dos;
    bool MustExist;
    int Code;
    const char* Host;  // under the temp dir
};

TEST_F(DosPathTest, MapsDosPathsToHostPaths) {
    // Directories and existing files come back in their stored spelling, while a new file keeps
    // the caller's: "C:\data\new.STK" gives c/DATA/new.STK. A missing last name is an error only
    // when it must exist; a missing directory before it is an error either way.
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
        // A failed call must leave the output alone, and this text shows whether it did.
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
    // Without a drive letter the path starts at the host's root, not at drive C, yet names are
    // still matched in any letter case: data finds DATA.
    ASSERT_EQ(DosToHost(Dos(T / "c/data/quotes.txt"), true, host), 0);
    EXPECT_EQ(host, T / "c/DATA/QUOTES.TXT");
    // More ".." than the folder is deep stops at the root.
    std::string up;
    // One step up for each slash, counted with "/x/y" added, so there are two more than the folder
    // is deep. For /tmp/a that is four steps from a depth of two.
    for (char c : T.Path + "/x/y")
        if (c == '/') up += "..\\";
    // The steps already end in a separator, so the folder's own leading slash is dropped before it
    // is added again.
    ASSERT_EQ(DosToHost(Dos(T.Path) + "\\" + up + Dos(T.Path.substr(1)) + "\\C\\DATA", true, host), 0);
    EXPECT_EQ(host, T / "c/DATA");
}

TEST_F(DosPathTest, NameTooLongIsABadFileName) {
    std::string host;
    // The file need not exist, so only the length check can refuse this. 300 characters is more
    // than the 255 bytes a Linux file name may have.
    EXPECT_EQ(DosToHost("C:\\DATA\\" + std::string(300, 'A'), false, host), ErrBadFileName);
}

TEST_F(DosPathTest, AMappedDriveWhoseDirectoryIsGoneIsUnavailable) {
    // The mapping is set but leads nowhere, which must give the same code as no mapping at all.
    setenv("RAVLET_DRIVE_Q", (T / "nothing").c_str(), 1);
    std::string host;
    EXPECT_EQ(DosToHost("Q:\\X.TXT", false, host), ErrDeviceUnavailable);
    unsetenv("RAVLET_DRIVE_Q");
}

TEST_F(DosPathTest, RelativePathsFollowTheCurrentDirectory) {
    std::string got = InChild([&] {
        if (chdir((T / "c/Mixed").c_str()) != 0) return std::string("chdir");
        std::string out, host;
        for (const char* p : {"file.txt", "..\\DATA\\QUOTES.TXT", "..\\..\\c\\data\\x.new", "..\\..\\..\\"}) {
            int code = DosToHost(p, false, host);
            out += std::to_string(code) + "=" + (code == 0 ? host : "") + ";";
        }
        return out;
    });
    // Relative paths stay relative to the current directory, and leading ".." steps are kept. The
    // third climbs from c/Mixed to the scratch folder and comes down through c, where data is
    // matched as DATA. The last loses its closing separator.
    EXPECT_EQ(got, "0=File.Txt;0=../DATA/QUOTES.TXT;0=../../c/DATA/x.new;0=../../..;");
}

// A directory, a missing file and a missing drive are all a plain no, so a caller can ask without
// disturbing an error recorded earlier.
TEST_F(DosPathTest, FileExistsOnlyForFiles) {
    EXPECT_TRUE(DosFileExists("c:\\data\\QUOTES.txt"));
    EXPECT_FALSE(DosFileExists("C:\\DATA"));
    EXPECT_FALSE(DosFileExists("C:\\DATA\\NONE.TXT"));
    EXPECT_FALSE(DosFileExists("Q:\\DATA\\NONE.TXT"));
    EXPECT_EQ(LastErrorCode, 0);  // reports nothing
}

// ---- Reading lines ----

struct LineCase {
    std::string Input;
    std::vector<std::string> Lines;
};

// Reads a whole file the way a caller would, asking for the end before each line. Failures are
// added as marked lines, so they show up in the comparison with the expected lines.
std::vector<std::string> ReadAllLines(const std::string& path, std::vector<bool>* atEndAfter = nullptr) {
    DosFile f;
    std::vector<std::string> lines;
    if (!DosOpenRead(path, f)) return {"<open failed>"};
    std::string line;
    while (!DosAtEnd(f)) {
        if (!DosReadLine(f, line)) {
            lines.push_back("<read failed>");
            break;
        }
        lines.push_back(line);
        if (atEndAfter) atEndAfter->push_back(DosAtEnd(f));
    }
    // Once the end is reported, a further read must fail instead of giving an empty line.
    if (DosReadLine(f, line)) lines.push_back("<read past end>");
    DosClose(f);
    return lines;
}

TEST_F(DosPathTest, ReadsEveryKindOfLineEnd) {
    using namespace std::string_literals;
    // A CR directly followed by LF is one end, and any other CR or LF is an end by itself, so
    // "a\n\rb" has an empty line in the middle. The last input is a string literal with the s
    // suffix, which keeps its NULs: it gives a line of three bytes and then a line of one.
    const LineCase cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\nb", {"a", "b"}},            // a last line without a line end
        {"", {}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},        // CR CR is two line ends
        {"a\n\rb", {"a", "", "b"}},        // so is LF CR
        {"x\0y\r\n\0"s, {"x\0y"s, "\0"s}}, // NUL is an ordinary byte
    };
    int i = 0;
    for (const LineCase& c : cases) {
        std::string path = T / ("lines" + std::to_string(i++) + ".txt");
        WriteFile(path, c.Input);
        std::vector<bool> atEnd;
        EXPECT_EQ(ReadAllLines(path, &atEnd), c.Lines) << "case " << i - 1;
        // At its end right after the last line, and not before.
        for (size_t k = 0; k < atEnd.size(); ++k) EXPECT_EQ(atEnd[k], k + 1 == atEnd.size()) << "case " << i - 1;
    }
}

// The line returned looks the same either way, so LineEnded is the only sign that the last line
// may be incomplete. Such a line still counts in LinesRead and is no read error.
TEST_F(DosPathTest, TellsALineWithItsEndFromALineCutByTheEndOfFile) {
    WriteFile(T / "cut.txt", "a\r\nb");
    DosFile f;
    ASSERT_TRUE(DosOpenRead(T / "cut.txt", f));
    std::string line;
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_TRUE(f.LineEnded);
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(f.LineEnded);
    EXPECT_EQ(f.LinesRead, 2);
    EXPECT_EQ(f.ReadError, 0);
}

TEST_F(DosPathTest, EmptyFileIsAtEndAtOnce) {
    WriteFile(T / "empty.txt", "");
    DosFile f;
    ASSERT_TRUE(DosOpenRead(T / "empty.txt", f));
    EXPECT_TRUE(DosAtEnd(f));
    std::string line = "old";
    EXPECT_FALSE(DosReadLine(f, line));
    // The old text is cleared even though the read failed, so a caller never takes the previous
    // line for a new one.
    EXPECT_EQ(line, "");
}

TEST_F(DosPathTest, CrLfSplitAcrossReadsIsOneLineEnd) {
    // The CR is the last byte of the first 64 KiB read, its LF the first of the next.
    std::string first(65535, 'a');
    WriteFile(T / "split.txt", first + "\r\nz\r\n");
    DosFile f;
    ASSERT_TRUE(DosOpenRead(T / "split.txt", f));
    std::string line;
    ASSERT_TRUE(DosReadLine(f, line));
    // The line is longer than what is kept, so only its start comes back, but the reader must
    // still go on to its real end.
    EXPECT_EQ(line, first.substr(0, DosLineKeep));
    EXPECT_TRUE(f.LineTruncated);
    ASSERT_TRUE(DosReadLine(f, line));
    // Had the LF at the start of the second read been taken for an end of its own, an empty line
    // would come here.
    EXPECT_EQ(line, "z");
    EXPECT_FALSE(f.LineTruncated);
    EXPECT_TRUE(DosAtEnd(f));
}

TEST_F(DosPathTest, LongLineKeepsItsStartInBoundedMemory) {
    std::string path = T / "long.txt";
    {
        // 20 MB on one line, then two short ones.
        std::ofstream out(path, std::ios::binary);
        std::string chunk(1 << 20, 'x');
        chunk[0] = 'S';
        for (int i = 0; i < 20; ++i) out << chunk;
        out << "\nnext\n" << std::string(DosLineKeep, 'k') << "\n";
    }
    DosFile f;
    ASSERT_TRUE(DosOpenRead(path, f));
    std::string line;
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_EQ(line.size(), DosLineKeep);
    EXPECT_EQ(line[0], 'S');
    EXPECT_TRUE(f.LineTruncated);
    // The string may grow by doubling up to the kept length, but must not have held the 20 MB
    // line.
    EXPECT_LE(line.capacity(), 2 * DosLineKeep);
    // The read buffer stays at one block however long the line is.
    EXPECT_LE(f.Buffer.size(), 64u * 1024);
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(f.LineTruncated);
    ASSERT_TRUE(DosReadLine(f, line));  // exactly the kept length: whole
    EXPECT_EQ(line.size(), DosLineKeep);
    EXPECT_FALSE(f.LineTruncated);
    EXPECT_TRUE(DosAtEnd(f));
}

TEST_F(DosPathTest, OpenReadFailures) {
    struct Case {
        std::string Path;
        int Code;
    };
    const Case cases[] = {
        {"C:\\DATA\\NONE.TXT", ErrFileNotFound},
        {"C:\\NODIR\\NONE.TXT", ErrPathNotFound},
        {"C:\\DATA", ErrPathFileAccess},  // a directory opened as a file
        {"Q:\\X.TXT", ErrDeviceUnavailable},
        {"", ErrBadFileName},
        // Refused before anything is read: a FIFO without a writer would
        // block in open(), a device could be read for ever.
        {"C:\\DATA\\FIFO.TXT", ErrBadFileMode},
        {"\\dev\\zero", ErrBadFileMode},
        {"\\dev\\null", ErrBadFileMode},
    };
    // Made before the loop, so that its case meets a real FIFO. If the layer opened it for reading
    // in the ordinary way, the test would hang here and not fail.
    ASSERT_EQ(mkfifo((T / "c/DATA/FIFO.TXT").c_str(), 0644), 0);
    for (const Case& c : cases) {
        // The code stays set from the case before, so without this a failure that reports nothing
        // could pass.
        LastErrorCode = 0;
        DosFile f;
        EXPECT_FALSE(DosOpenRead(c.Path, f)) << c.Path;
        EXPECT_EQ(LastErrorCode, c.Code) << c.Path;
        // A failed open leaves no descriptor in the object, so there is nothing to close.
        EXPECT_EQ(f.Fd, -1);
    }
}

TEST_F(DosPathTest, CloseAllClosesOpenFiles) {
    DosFile a, b;
    ASSERT_TRUE(DosOpenRead("C:\\DATA\\QUOTES.TXT", a));
    ASSERT_TRUE(DosOpenRead("C:\\MIXED\\FILE.TXT", b));
    // Copied first, because DosCloseAll sets the member to -1 and the old number is needed to ask
    // the system about it.
    int fd = a.Fd;
    DosCloseAll();
    // DosCloseAll is passed nothing and yet changes both objects, so the layer keeps track of the
    // files it has open.
    EXPECT_EQ(a.Fd, -1);
    EXPECT_EQ(b.Fd, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // really closed
    // A closed file reads as one at its end, so a loop over its lines simply stops.
    std::string line;
    EXPECT_FALSE(DosReadLine(a, line));
    EXPECT_TRUE(DosAtEnd(a));
}

// ---- Appending records ----

TEST_F(DosPathTest, AppendCreatesThenAppends) {
    EXPECT_TRUE(DosAppend("C:\\DATA\\xyz.STK", "one\r\n"));
    EXPECT_TRUE(DosAppend("C:\\DATA\\xyz.STK", "two\r\n"));
    EXPECT_EQ(ReadFile(T / "c/DATA/xyz.STK"), "one\r\ntwo\r\n");
    EXPECT_EQ(LastErrorCode, 0);
}

// Names may be remembered from one append to the next, so this test changes the directory between
// appends. A record must go to the file that is there now, and no second file in the caller's
// spelling may appear beside it.
TEST_F(DosPathTest, AppendFindsTheStoredSpelling) {
    WriteFile(T / "c/DATA/ABC.STK", "old\r\n");
    EXPECT_TRUE(DosAppend("c:\\data\\abc.stk", "new\r\n"));
    EXPECT_TRUE(DosAppend("C:\\DATA\\Abc.Stk", "again\r\n"));
    EXPECT_EQ(ReadFile(T / "c/DATA/ABC.STK"), "old\r\nnew\r\nagain\r\n");
    EXPECT_FALSE(Exists(T / "c/DATA/abc.stk"));
    // The stored file goes and one of another spelling comes: found afresh.
    unlink((T / "c/DATA/ABC.STK").c_str());
    WriteFile(T / "c/DATA/aBc.sTk", "");
    EXPECT_TRUE(DosAppend("c:\\data\\abc.stk", "moved\r\n"));
    EXPECT_EQ(ReadFile(T / "c/DATA/aBc.sTk"), "moved\r\n");
    // A file made by someone else after the directory was read is seen too.
    WriteFile(T / "c/DATA/LATE.STK", "");
    EXPECT_TRUE(DosAppend("C:\\DATA\\late.stk", "late\r\n"));
    EXPECT_EQ(ReadFile(T / "c/DATA/LATE.STK"), "late\r\n");
    EXPECT_FALSE(Exists(T / "c/DATA/late.stk"));
}

TEST_F(DosPathTest, AppendSeesAFileMadeBySomeoneElseAfterItsOwn) {
    EXPECT_TRUE(DosAppend("C:\\DATA\\A1.STK", "a"));
    EXPECT_TRUE(DosAppend("C:\\DATA\\A2.STK", "a"));
    usleep(30000);  // a later clock tick than the appender's own change
    WriteFile(T / "c/DATA/b1.stk", "");
    // The appender's own two files have already made it learn the directory, so the name b1.stk
    // can only come from noticing the change made since.
    EXPECT_TRUE(DosAppend("C:\\DATA\\B1.STK", "b"));
    EXPECT_EQ(ReadFile(T / "c/DATA/b1.stk"), "b");
    EXPECT_FALSE(Exists(T / "c/DATA/B1.STK"));
}

TEST_F(DosPathTest, AppendPrefersTheExactSpelling) {
    EXPECT_TRUE(DosAppend("C:\\both\\Abc.TXT", "+"));
    EXPECT_TRUE(DosAppend("C:\\both\\abc.txt", "+"));
    // (Their text has no line end, so the bytes come after one of their own.)
    EXPECT_EQ(ReadFile(T / "c/both/Abc.TXT"), "mixed\r\n+");
    EXPECT_EQ(ReadFile(T / "c/both/abc.txt"), "lower\r\n+");
    // ABC.txt is first in byte order and would be taken if the exact spelling were not tried
    // before it.
    EXPECT_EQ(ReadFile(T / "c/both/ABC.txt"), "upper");
}

TEST_F(DosPathTest, AppendFollowsADirectoryMadeAgainAndANewMapping) {
    EXPECT_TRUE(DosAppend("C:\\DATA\\A.STK", "1"));
    // The directory goes and another comes in a different letter case. An appender still holding
    // on to the old one would write into a removed directory or report an error.
    std::filesystem::remove_all(T / "c/DATA");
    std::filesystem::create_directories(T / "c/data");
    EXPECT_TRUE(DosAppend("C:\\DATA\\A.STK", "2"));
    EXPECT_EQ(ReadFile(T / "c/data/A.STK"), "2");
    // The mapping changes in the middle of a run, with no DosCloseAll between, and the very next
    // append must follow it.
    setenv("RAVLET_DRIVE_C", (T / "c/Mixed").c_str(), 1);
    EXPECT_TRUE(DosAppend("C:\\A.STK", "3"));
    EXPECT_EQ(ReadFile(T / "c/Mixed/A.STK"), "3");
}

TEST_F(DosPathTest, AppendRelativeFollowsTheCurrentDirectory) {
    std::filesystem::create_directories(T / "one/DATA");
    std::filesystem::create_directories(T / "two/Data");
    std::string got = InChild([&] {
        std::string r;
        if (chdir((T / "one").c_str()) != 0) return std::string("chdir");
        r += DosAppend("X.STK", "a") ? "ok " : "fail ";
        r += DosAppend("DATA\\X.STK", "b") ? "ok " : "fail ";
        // The same two path texts now mean other files. A directory remembered by its text alone
        // would send "c" and "d" into the first folder.
        if (chdir((T / "two").c_str()) != 0) return std::string("chdir");
        r += DosAppend("X.STK", "c") ? "ok " : "fail ";
        r += DosAppend("DATA\\X.STK", "d") ? "ok" : "fail";
        return r;
    });
    EXPECT_EQ(got, "ok ok ok ok");
    EXPECT_EQ(ReadFile(T / "one/X.STK"), "a");
    EXPECT_EQ(ReadFile(T / "one/DATA/X.STK"), "b");
    EXPECT_EQ(ReadFile(T / "two/X.STK"), "c");
    EXPECT_EQ(ReadFile(T / "two/Data/X.STK"), "d");
}

TEST_F(DosPathTest, AppendFailures) {
    // Every write to /dev/full fails with "no space left", which gives a full disk without filling
    // one.
    ASSERT_EQ(symlink("/dev/full", (T / "c/DATA/FULL.STK").c_str()), 0);
    // Opening a dangling link with O_CREAT would make the file it points to, so the test checks
    // afterwards that "nowhere" was not made.
    symlink((T / "c/DATA/nowhere").c_str(), (T / "c/DATA/DANGLING.STK").c_str());
    struct Case {
        std::string Path;
        int Code;
    };
    // A path that names an existing directory gives the access error, with or without a closing
    // separator; under a missing directory the answer is path not found.
    const Case cases[] = {
        {"C:\\DATA\\FULL.STK", ErrDiskFull},
        {"C:\\NODIR\\A.STK", ErrPathNotFound},
        {"C:\\DATA\\QUOTES.TXT\\A.STK", ErrPathNotFound},
        {"C:\\DATA", ErrPathFileAccess},     // a directory as the file
        {"C:\\DATA\\", ErrPathFileAccess},
        {"C:\\DATA\\..", ErrPathFileAccess},
        {"C:\\NODIR\\", ErrPathNotFound},
        {"Q:\\A.STK", ErrDeviceUnavailable},
        {"C:\\DATA\\A:B.STK", ErrBadFileName},
        {"C:\\DATA\\" + std::string(300, 'N'), ErrBadFileName},
        {"", ErrBadFileName},
        {"C:\\DATA\\DANGLING.STK", ErrPathFileAccess},  // never made through a link to nothing
    };
    for (const Case& c : cases) {
        LastErrorCode = 0;
        // Set anew for each case, so that the check below shows the failure recorded the stage
        // that was current.
        ErrorStage = StageConvert;
        EXPECT_FALSE(DosAppend(c.Path, "rec\r\n")) << c.Path;
        EXPECT_EQ(LastErrorCode, c.Code) << c.Path;
        EXPECT_EQ(LastErrorStage, StageConvert);
    }
    EXPECT_FALSE(Exists(T / "c/DATA/nowhere"));
    // A failure leaves the next record alone.
    EXPECT_TRUE(DosAppend("C:\\DATA\\OK.STK", "fine"));
    EXPECT_EQ(ReadFile(T / "c/DATA/OK.STK"), "fine");
}

TEST_F(DosPathTest, AppendToReadOnlyIsPermissionDenied) {
    WriteFile(T / "c/DATA/RO.STK", "keep");
    chmod((T / "c/DATA/RO.STK").c_str(), 0444);
    std::filesystem::create_directories(T / "c/LOCKED");
    // Without write permission on the directory no name can be added to it, so making NEW.STK must
    // fail, although nothing is wrong with the file itself.
    chmod((T / "c/LOCKED").c_str(), 0555);
    // The child is no longer root when it walks this path, so others must be able to pass through
    // the scratch folder.
    chmod(T.Path.c_str(), 0755);
    std::string got = InChild([&] {
        // Root is not bound by these modes. If the rights cannot be dropped, the text returned
        // fails the test, where going on would prove nothing.
        if (!support::DropRootRights()) return std::string("no drop");
        std::string r;
        for (const char* p : {"C:\\DATA\\RO.STK", "C:\\DATA\\ro.stk", "C:\\LOCKED\\NEW.STK"}) {
            LastErrorCode = 0;
            bool ok = DosAppend(p, "x");
            r += std::string(ok ? "ok" : "fail") + ":" + std::to_string(LastErrorCode) + " ";
        }
        return r;
    });
    EXPECT_EQ(got, "fail:70 fail:70 fail:70 ");
    EXPECT_EQ(ReadFile(T / "c/DATA/RO.STK"), "keep");
    EXPECT_FALSE(Exists(T / "c/LOCKED/NEW.STK"));
}

TEST_F(DosPathTest, ShortWriteLeavesNoHalfRecord) {
    WriteFile(T / "c/DATA/BIG.STK", "12345");
    std::string got = InChild([&] {
        // By default this signal kills a process that writes past its file size limit. Ignored,
        // the write fails with an error that the appender can handle.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is on the size of the file, not on the bytes written: the file has 5 of the 10
        // already, so the record of 20 can be written only in part.
        struct rlimit lim = {10, 10};  // room for 5 more bytes
        setrlimit(RLIMIT_FSIZE, &lim);
        bool ok = DosAppend("C:\\DATA\\BIG.STK", "a record of twenty..");
        std::string r = std::string(ok ? "ok" : "fail") + ":" + std::to_string(LastErrorCode);
        // Four bytes fit only if the failed record was taken back: 5 + 4 = 9 is within the limit,
        // whereas a part left behind would have used up the room.
        r += DosAppend("C:\\DATA\\BIG.STK", "fits") ? " ok" : " fail";
        return r;
    });
    EXPECT_EQ(got, "fail:61 ok");
    EXPECT_EQ(ReadFile(T / "c/DATA/BIG.STK"), "12345fits");
}

// ---- The end of a file: records torn by a killed run ----

const std::string Whole = "\"1992-05-13\",45.250,44.125,44.875,12345\r\n";
// Both the record the tests append and, cut short, the torn one. It is 40 bytes long with its line
// end.
const std::string Next = "\"1992-05-14\",46.000,45.000,45.500,2000\r\n";

// Takes the shared lock a converting run holds on a directory, as another
// process would: a lock of another open file description.
struct RunLockHolder {
    int Fd = -1;
    explicit RunLockHolder(const std::string& dir) {
        Fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The braces set every member to zero, which matters for l_pid: the F_OFD commands refuse
        // a lock in which it is not 0.
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // failure is recorded and the test goes on.
        if (Fd < 0 || fcntl(Fd, F_OFD_SETLK, &lock) != 0) ADD_FAILURE() << "cannot lock " << dir;
    }
    // The lock belongs to the open file description and goes when its only descriptor is closed,
    // so the object's scope is the time the other run lasts.
    ~RunLockHolder() {
        if (Fd >= 0) close(Fd);
    }
};

TEST_F(DosPathTest, TheFirstAppendInARunCutsATornRecordAndKeepsAnythingElse) {
    // A quote and DosRecordMax - 1 digits make exactly DosRecordMax bytes. That is already too
    // long to be taken for a torn record; one byte less is still cut.
    const std::string longTail = "\"" + std::string(DosRecordMax - 1, '9');
    struct Case {
        std::string Before, After;
        DosTailKind Kind;
        size_t Bytes;
    };
    // A last line without its LF is cut only if it starts with a quote, is shorter than
    // DosRecordMax and has no stray control byte such as 0x1A or a CR in its middle. A CR at its
    // very end is allowed: that record lacks just its LF. Text that is kept is given the line end
    // it lacks, so "a note\r" gets only an LF. Bytes is what was cut: 17 for "1992-05-14",46.0
    // with its quotes.
    const Case cases[] = {
        {"", Next, DosTailNone, 0},
        {Whole, Whole + Next, DosTailNone, 0},
        {"a line\n", "a line\n" + Next, DosTailNone, 0},
        // Torn: cut off before the record.
        {Whole + "\"1992-05-14\",46.0", Whole + Next, DosTailRepaired, 17},
        {Whole + Next.substr(0, Next.size() - 1), Whole + Next, DosTailRepaired, Next.size() - 1},
        {"\"1992-05", Next, DosTailRepaired, 8},
        {Whole + longTail.substr(0, DosRecordMax - 1), Whole + Next, DosTailRepaired, DosRecordMax - 1},
        // Anything else stays, the record on a line of its own after it.
        {Whole + "\x1a", Whole + "\x1a\r\n" + Next, DosTailNone, 0},
        {Whole + "a note", Whole + "a note\r\n" + Next, DosTailNone, 0},
        {Whole + "a note\r", Whole + "a note\r\n" + Next, DosTailNone, 0},
        {Whole + "\"1992-05-14\x1a", Whole + "\"1992-05-14\x1a\r\n" + Next, DosTailNone, 0},
        {Whole + "\"1992\r-05", Whole + "\"1992\r-05\r\n" + Next, DosTailNone, 0},
        {Whole + longTail, Whole + longTail + "\r\n" + Next, DosTailNone, 0},
        {longTail + "9", longTail + "9\r\n" + Next, DosTailNone, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has a file of its own, because a file's end is looked at only on its first
        // append in a run.
        std::string name = "T" + std::to_string(++n) + ".STK";
        WriteFile(T / ("c/DATA/" + name), c.Before);
        EXPECT_TRUE(DosAppend("C:\\DATA\\" + name, Next)) << n;
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + name)), c.After) << n;
        EXPECT_EQ(DosAppendTail.Kind, c.Kind) << n;
        EXPECT_EQ(DosAppendTail.Bytes, c.Bytes) << n;
        // Later appends in the run look at nothing: what they write is whole.
        EXPECT_TRUE(DosAppend("C:\\DATA\\" + name, "\"torn")) << n;
        EXPECT_TRUE(DosAppend("C:\\DATA\\" + name, Next)) << n;
        // The fragment written by this run stays, and the next record follows it directly, with
        // neither a cut nor a line end between.
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + name)), c.After + "\"torn" + Next) << n;
        EXPECT_EQ(DosAppendTail.Kind, DosTailNone) << n;
    }
    // The next run looks again.
    DosCloseAll();
    // T1.STK was already looked at in the first case, so the repair below shows that DosCloseAll
    // made the appender forget it. The other spelling must still reach the same file.
    WriteFile(T / "c/DATA/T1.STK", Whole + "\"19");
    EXPECT_TRUE(DosAppend("C:\\DATA\\t1.stk", Next));
    EXPECT_EQ(ReadFile(T / "c/DATA/T1.STK"), Whole + Next);
    EXPECT_EQ(DosAppendTail.Kind, DosTailRepaired);
}

TEST_F(DosPathTest, ATornRecordIsLeftWhileAnotherRunConvertsInTheDirectory) {
    const std::string torn = "\"1992-05-14\",46.0";
    WriteFile(T / "c/DATA/A.STK", Whole + torn);
    // A second torn file is needed for the last step: once A.STK has been appended to, its
    // fragment has a line end and no longer counts as torn.
    WriteFile(T / "c/DATA/B.STK", Whole + torn);
    {
        // While another run holds its lock, the fragment might be a record that run is still
        // writing, so cutting it could destroy good data.
        RunLockHolder other(T / "c/DATA");
        EXPECT_TRUE(DosAppend("C:\\DATA\\A.STK", Next));
        EXPECT_EQ(DosAppendTail.Kind, DosTailLeftBusy);
        // The size of the fragment is reported although nothing was removed.
        EXPECT_EQ(DosAppendTail.Bytes, torn.size());
        // Left whole on its own line, the record after it on one of its own.
        EXPECT_EQ(ReadFile(T / "c/DATA/A.STK"), Whole + torn + "\r\n" + Next);
        // A new file is made all the same.
        EXPECT_TRUE(DosAppend("C:\\DATA\\NEW.STK", Next));
        EXPECT_EQ(ReadFile(T / "c/DATA/NEW.STK"), Next);
        // Ends this run while the other still holds its lock, which goes at the closing brace. The
        // append after it thus starts a new run with the directory free.
        DosCloseAll();
    }
    // That run has ended: the next one repairs.
    EXPECT_TRUE(DosAppend("C:\\DATA\\B.STK", Next));
    EXPECT_EQ(DosAppendTail.Kind, DosTailRepaired);
    EXPECT_EQ(ReadFile(T / "c/DATA/B.STK"), Whole + Next);
}

TEST_F(DosPathTest, AFileThatMayNotBeReadIsAppendedToAsAlways) {
    // A file that may be written but not read cannot be looked at: the
    // record is appended as always.
    const std::string torn = "\"1992-05-14\",46.0";
    WriteFile(T / "c/DATA/WO.STK", Whole + torn);
    chmod((T / "c/DATA/WO.STK").c_str(), 0200);
    std::string got = InChild([&] {
        if (!support::DropRootRights()) return std::string("root kept");
        bool ok = DosAppend("C:\\DATA\\WO.STK", Next);
        return std::string(ok ? "ok " : "fail ") + std::to_string(DosAppendTail.Kind);
    });
    EXPECT_EQ(got, "ok 0");
    // Made readable again for the check below, which would otherwise fail when the tests do not
    // run as root.
    chmod((T / "c/DATA/WO.STK").c_str(), 0644);
    // The end could not be seen, so the record follows the fragment directly, without the line end
    // that a readable file would have been given.
    EXPECT_EQ(ReadFile(T / "c/DATA/WO.STK"), Whole + torn + Next);
}

// ---- Wildcards ----

TEST(DosWildMatchTest, ComparesNameAndExtensionApart) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Match;
    };
    // Pattern and name are each split at the last dot, and the two halves are compared separately
    // in any letter case. So "*" has an empty extension and takes README but not A.TXT, and
    // "A*B.TXT" takes AXYZ.TXT because the B after the star is ignored. A "?" stands for one
    // character or for none at the end of its half: "Q?" takes Q and Q1 but not Q12.
    const Case cases[] = {
        {"*.*", "README", true},  // no extension is an empty one
        {"*.*", "QUOTES.TXT", true},
        {"*.TXT", "quotes.txt", true},
        {"*.txt", "QUOTES.TXT", true},
        {"*.TXT", "QUOTES.TX", false},
        {"*.TXT", "QUOTES.TXTX", false},
        {"*.TXT", "README", false},
        {"*", "README", true},  // "*" alone: names without an extension
        {"*", "A.TXT", false},
        {"*.", "README", true},
        {"*.", "A.B", false},
        {"Q?.TXT", "Q1.TXT", true},
        {"Q?.TXT", "Q.TXT", true},  // "?" also takes the end of the field, as DOS does
        {"Q?.TXT", "Q12.TXT", false},
        {"???", "AB", true},
        {"???", "ABCD", false},
        {"?.*", "AB.C", false},
        {"*.T?T", "a.tot", true},
        {"*.?", "A", true},
        {"A*B.TXT", "AXYZ.TXT", true},  // DOS ignores what follows "*" in a field
        {"*.STK", "A.B.STK", true},     // the extension follows the last "."
        {"DATA.*", "data.stk", true},
        {"DATA.*", "DATAX.STK", false},
        {"QUOTES.TXT", "quotes.TXT", true},
    };
    for (const Case& c : cases) EXPECT_EQ(DosWildMatch(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
}

TEST_F(DosPathTest, ListMatchesRegularFilesSortedByName) {
    for (const char* n : {"README", "b.txt", "A.TXT", "c.stk", ".hidden.txt"}) WriteFile(T / ("c/list/" + std::string(n)), "");
    std::filesystem::create_directories(T / "c/list/D.TXT");  // a directory: never listed
    // A link to a regular file is listed like a file, under the link's own name.
    symlink((T / "c/list/README").c_str(), (T / "c/list/LINK.TXT").c_str());
    std::vector<std::string> names;
    ASSERT_TRUE(DosListMatches("C:\\LIST\\*.*", names));
    // The order ignores letter case: by bytes, LINK.TXT and README would come before b.txt. The
    // hidden file is missing although its name fits the pattern.
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "c.stk", "LINK.TXT", "README"}));
    ASSERT_TRUE(DosListMatches("c:list\\*.txt", names));
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "LINK.TXT"}));
    ASSERT_TRUE(DosListMatches("C:\\LIST\\", names));  // no pattern: every file
    EXPECT_EQ(names.size(), 5u);
    // Names that start with a dot are listed only when the pattern starts with one too.
    ASSERT_TRUE(DosListMatches("C:\\LIST\\.H*.*", names));
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.txt"}));
    EXPECT_EQ(LastErrorCode, 0);
}

TEST_F(DosPathTest, ListMatchesFailures) {
    struct Case {
        const char* Pattern;
        int Code;
    };
    const Case cases[] = {
        {"C:\\DATA\\*.XYZ", ErrFileNotFound},
        {"C:\\NODIR\\*.*", ErrPathNotFound},
        {"C:\\DATA\\QUOTES.TXT\\*.*", ErrPathNotFound},
        {"Q:\\*.*", ErrDeviceUnavailable},
        {"C:\\DATA\\A:*", ErrBadFileName},
        {"C:\\both\\*.STK", ErrFileNotFound},
    };
    for (const Case& c : cases) {
        LastErrorCode = 0;
        // A failed listing must leave the caller's list as it was, neither cleared nor partly
        // filled.
        std::vector<std::string> names = {"kept"};
        EXPECT_FALSE(DosListMatches(c.Pattern, names)) << c.Pattern;
        EXPECT_EQ(LastErrorCode, c.Code) << c.Pattern;
        EXPECT_EQ(names, std::vector<std::string>{"kept"});
    }
}

// This lookup takes a host directory and a single name, and returns its code directly. The exact
// spelling is missing for abc.TXT, so the first in byte order, ABC.txt, is the answer.
TEST_F(DosPathTest, FindInHostDir) {
    std::string host;
    EXPECT_EQ(DosFindInHostDir(T / "c/Mixed", "FILE.TXT", host), 0);
    EXPECT_EQ(host, T / "c/Mixed/File.Txt");
    EXPECT_EQ(DosFindInHostDir(T / "c/both", "abc.TXT", host), 0);
    EXPECT_EQ(host, T / "c/both/ABC.txt");
    EXPECT_EQ(DosFindInHostDir(T / "c/Mixed", "NONE", host), ErrFileNotFound);
    // The folder c/DATA does exist, but a name with a separator in it is refused, so the lookup
    // cannot leave the directory it was given.
    EXPECT_EQ(DosFindInHostDir(T / "c/Mixed", "../DATA", host), ErrBadFileName);
}

}  // namespace
