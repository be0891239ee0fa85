#include "dos/append.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/errtrap.h"
#include "dos_fixture.h"
#include "support/child.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

TEST_F(DosPathTest, AppendCreatesThenAppends) {
    EXPECT_EQ(DosAppend("C:\\DATA\\xyz.STK", "one\r\n"), 0);
    EXPECT_EQ(DosAppend("C:\\DATA\\xyz.STK", "two\r\n"), 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/xyz.STK"), "one\r\ntwo\r\n");
}

TEST_F(DosPathTest, AppendFindsTheStoredSpelling) {
    WriteFile(T / "c/DATA/ABC.STK", "old\r\n");
    EXPECT_EQ(DosAppend("c:\\data\\abc.stk", "new\r\n"), 0);
    EXPECT_EQ(DosAppend("C:\\DATA\\Abc.Stk", "again\r\n"), 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/ABC.STK"), "old\r\nnew\r\nagain\r\n");
    EXPECT_FALSE(Exists(T / "c/DATA/abc.stk"));
}

// Files that someone else makes, removes or renames after the appender read
// the directory are seen, however soon after its own change: the record goes
// to the spelling stored now.
TEST_F(DosPathTest, AppendSeesWhatSomeoneElseChangedInTheDirectory) {
    struct ChangeCase {
        const char* Name;
        std::vector<std::string> Before;  // appended to first, so the directory is read
        const char* Gone;                 // removed behind the appender's back, "" for none
        const char* Made;                 // made behind its back
        const char* Appended;             // the spelling asked for
    };
    const ChangeCase cases[] = {
        {"the stored file goes, another spelling comes", {"ABC.STK"}, "ABC.STK", "aBc.sTk", "abc.stk"},
        {"a file made after the directory was read", {"ONE.STK"}, "", "LATE.STK", "late.stk"},
        {"a file made after the appender's own", {"A1.STK", "A2.STK"}, "", "b1.stk", "B1.STK"},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        support::RemoveTree(T / "c/DATA");
        WriteFile(T / "c/DATA/QUOTES.TXT", "q\r\n");
        DosCloseAll();
        for (const std::string& b : c.Before) EXPECT_EQ(DosAppend("C:\\DATA\\" + b, "x\r\n"), 0);
        // At once: in the same clock tick as the appender's own change.
        if (*c.Gone) unlink((T / ("c/DATA/" + std::string(c.Gone))).c_str());
        WriteFile(T / ("c/DATA/" + std::string(c.Made)), "");
        EXPECT_EQ(DosAppend(std::string("C:\\DATA\\") + c.Appended, "y\r\n"), 0);
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + std::string(c.Made))), "y\r\n");
        EXPECT_FALSE(Exists(T / ("c/DATA/" + std::string(c.Appended))));
    }
}

TEST_F(DosPathTest, AppendPrefersTheExactSpelling) {
    EXPECT_EQ(DosAppend("C:\\both\\Abc.TXT", "+"), 0);
    EXPECT_EQ(DosAppend("C:\\both\\abc.txt", "+"), 0);
    // (Their text has no line end, so the bytes come after one of their own.)
    EXPECT_EQ(ReadFile(T / "c/both/Abc.TXT"), "mixed\r\n+");
    EXPECT_EQ(ReadFile(T / "c/both/abc.txt"), "lower\r\n+");
    EXPECT_EQ(ReadFile(T / "c/both/ABC.txt"), "upper");
}

TEST_F(DosPathTest, AppendFollowsADirectoryMadeAgainAndANewMapping) {
    EXPECT_EQ(DosAppend("C:\\DATA\\A.STK", "1"), 0);
    std::filesystem::remove_all(T / "c/DATA");
    std::filesystem::create_directories(T / "c/data");
    EXPECT_EQ(DosAppend("C:\\DATA\\A.STK", "2"), 0);
    EXPECT_EQ(ReadFile(T / "c/data/A.STK"), "2");
    setenv("RAVLET_DRIVE_C", (T / "c/Mixed").c_str(), 1);
    EXPECT_EQ(DosAppend("C:\\A.STK", "3"), 0);
    EXPECT_EQ(ReadFile(T / "c/Mixed/A.STK"), "3");
}

TEST_F(DosPathTest, AppendRelativeFollowsTheCurrentDirectory) {
    std::filesystem::create_directories(T / "one/DATA");
    std::filesystem::create_directories(T / "two/Data");
    std::string got = InChild([&] {
        std::string r;
        if (chdir((T / "one").c_str()) != 0) return std::string("chdir");
        r += DosAppend("X.STK", "a") == 0 ? "ok " : "fail ";
        r += DosAppend("DATA\\X.STK", "b") == 0 ? "ok " : "fail ";
        if (chdir((T / "two").c_str()) != 0) return std::string("chdir");
        r += DosAppend("X.STK", "c") == 0 ? "ok " : "fail ";
        r += DosAppend("DATA\\X.STK", "d") == 0 ? "ok" : "fail";
        return r;
    });
    EXPECT_EQ(got, "ok ok ok ok");
    EXPECT_EQ(ReadFile(T / "one/X.STK"), "a");
    EXPECT_EQ(ReadFile(T / "one/DATA/X.STK"), "b");
    EXPECT_EQ(ReadFile(T / "two/X.STK"), "c");
    EXPECT_EQ(ReadFile(T / "two/Data/X.STK"), "d");
}

TEST_F(DosPathTest, AppendFailures) {
    ASSERT_EQ(symlink("/dev/full", (T / "c/DATA/FULL.STK").c_str()), 0);
    symlink((T / "c/DATA/nowhere").c_str(), (T / "c/DATA/DANGLING.STK").c_str());
    struct Case {
        std::string Path;
        int Code;
    };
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
    for (const Case& c : cases) EXPECT_EQ(DosAppend(c.Path, "rec\r\n"), c.Code) << c.Path;
    EXPECT_FALSE(Exists(T / "c/DATA/nowhere"));
    // A failure leaves the next record alone.
    EXPECT_EQ(DosAppend("C:\\DATA\\OK.STK", "fine"), 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/OK.STK"), "fine");
}

TEST_F(DosPathTest, AppendToReadOnlyIsPermissionDenied) {
    WriteFile(T / "c/DATA/RO.STK", "keep");
    chmod((T / "c/DATA/RO.STK").c_str(), 0444);
    std::filesystem::create_directories(T / "c/LOCKED");
    chmod((T / "c/LOCKED").c_str(), 0555);
    chmod(T.Path.c_str(), 0755);
    std::string got = InChild([&] {
        if (!support::DropRootRights()) return std::string("no drop");
        std::string r;
        for (const char* p : {"C:\\DATA\\RO.STK", "C:\\DATA\\ro.stk", "C:\\LOCKED\\NEW.STK"}) {
            int code = DosAppend(p, "x");
            r += std::string(code == 0 ? "ok" : "fail") + ":" + std::to_string(code) + " ";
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
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {10, 10};  // room for 5 more bytes
        setrlimit(RLIMIT_FSIZE, &lim);
        int code = DosAppend("C:\\DATA\\BIG.STK", "a record of twenty..");
        std::string r = std::string(code == 0 ? "ok" : "fail") + ":" + std::to_string(code);
        r += DosAppend("C:\\DATA\\BIG.STK", "fits") == 0 ? " ok" : " fail";
        return r;
    });
    EXPECT_EQ(got, "fail:61 ok");
    EXPECT_EQ(ReadFile(T / "c/DATA/BIG.STK"), "12345fits");
}

// ---- The end of a file: records torn by a killed run ----

const std::string Whole = "\"1992-05-13\",45.250,44.125,44.875,12345\r\n";
const std::string Next = "\"1992-05-14\",46.000,45.000,45.500,2000\r\n";

// Takes the shared lock a converting run holds on a directory, as another
// process would: a lock of another open file description.
struct RunLockHolder {
    int Fd = -1;
    explicit RunLockHolder(const std::string& dir) {
        Fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        if (Fd < 0 || fcntl(Fd, F_OFD_SETLK, &lock) != 0) ADD_FAILURE() << "cannot lock " << dir;
    }
    ~RunLockHolder() {
        if (Fd >= 0) close(Fd);
    }
};

TEST_F(DosPathTest, TheFirstAppendInARunCutsATornRecordAndKeepsAnythingElse) {
    const std::string longTail = "\"" + std::string(DosRecordMax - 1, '9');
    struct Case {
        std::string Before, After;
        DosTailKind Kind;
        size_t Bytes;
    };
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
        std::string name = "T" + std::to_string(++n) + ".STK";
        WriteFile(T / ("c/DATA/" + name), c.Before);
        EXPECT_EQ(DosAppend("C:\\DATA\\" + name, Next), 0) << n;
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + name)), c.After) << n;
        EXPECT_EQ(DosAppendTail.Kind, c.Kind) << n;
        EXPECT_EQ(DosAppendTail.Bytes, c.Bytes) << n;
        // Later appends in the run look at nothing: what they write is whole.
        EXPECT_EQ(DosAppend("C:\\DATA\\" + name, "\"torn"), 0) << n;
        EXPECT_EQ(DosAppend("C:\\DATA\\" + name, Next), 0) << n;
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + name)), c.After + "\"torn" + Next) << n;
        EXPECT_EQ(DosAppendTail.Kind, DosTailNone) << n;
    }
    // The next run looks again.
    DosCloseAll();
    WriteFile(T / "c/DATA/T1.STK", Whole + "\"19");
    EXPECT_EQ(DosAppend("C:\\DATA\\t1.stk", Next), 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/T1.STK"), Whole + Next);
    EXPECT_EQ(DosAppendTail.Kind, DosTailRepaired);
}

TEST_F(DosPathTest, ATornRecordIsLeftWhileAnotherRunConvertsInTheDirectory) {
    const std::string torn = "\"1992-05-14\",46.0";
    WriteFile(T / "c/DATA/A.STK", Whole + torn);
    WriteFile(T / "c/DATA/B.STK", Whole + torn);
    {
        RunLockHolder other(T / "c/DATA");
        EXPECT_EQ(DosAppend("C:\\DATA\\A.STK", Next), 0);
        EXPECT_EQ(DosAppendTail.Kind, DosTailLeftBusy);
        EXPECT_EQ(DosAppendTail.Bytes, torn.size());
        // Left whole on its own line, the record after it on one of its own.
        EXPECT_EQ(ReadFile(T / "c/DATA/A.STK"), Whole + torn + "\r\n" + Next);
        // A new file is made all the same.
        EXPECT_EQ(DosAppend("C:\\DATA\\NEW.STK", Next), 0);
        EXPECT_EQ(ReadFile(T / "c/DATA/NEW.STK"), Next);
        DosCloseAll();
    }
    // That run has ended: the next one repairs.
    EXPECT_EQ(DosAppend("C:\\DATA\\B.STK", Next), 0);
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
        bool ok = DosAppend("C:\\DATA\\WO.STK", Next) == 0;
        return std::string(ok ? "ok " : "fail ") + std::to_string(DosAppendTail.Kind);
    });
    EXPECT_EQ(got, "ok 0");
    chmod((T / "c/DATA/WO.STK").c_str(), 0644);
    EXPECT_EQ(ReadFile(T / "c/DATA/WO.STK"), Whole + torn + Next);
}

// ---- Wildcards ----

}  // namespace
