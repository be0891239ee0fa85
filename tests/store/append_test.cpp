#include "store/appendseam.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "dos/doserror.h"
#include "dos/errortext.h"
#include "store/closeall.h"
#include "store/dirlock.h"
#include "store/namecache.h"
#include "store/runplan.h"
#include "support/child.h"
#include "support/dos_drive.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

// Each test ends the run in its data directory, as the program's end does.
struct AppendTest : DosPathTest {
    void TearDown() override {
        DosCloseAll();
        DosPathTest::TearDown();
    }
};

TEST_F(AppendTest, AppendCreatesThenAppends) {
    EXPECT_EQ(DosAppend("C:\\DATA\\xyz.STK", "one\r\n").Code, 0);
    EXPECT_EQ(DosAppend("C:\\DATA\\xyz.STK", "two\r\n").Code, 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/xyz.STK"), "one\r\ntwo\r\n");
}

TEST_F(AppendTest, AppendFindsTheStoredSpelling) {
    WriteFile(T / "c/DATA/ABC.STK", "old\r\n");
    EXPECT_EQ(DosAppend("c:\\data\\abc.stk", "new\r\n").Code, 0);
    EXPECT_EQ(DosAppend("C:\\DATA\\Abc.Stk", "again\r\n").Code, 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/ABC.STK"), "old\r\nnew\r\nagain\r\n");
    EXPECT_FALSE(Exists(T / "c/DATA/abc.stk"));
}

// Files that someone else makes, removes or renames after the appender read
// the directory are seen, however soon after its own change: the record goes
// to the spelling stored now.
TEST_F(AppendTest, AppendSeesWhatSomeoneElseChangedInTheDirectory) {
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
        for (const std::string& b : c.Before) EXPECT_EQ(DosAppend("C:\\DATA\\" + b, "x\r\n").Code, 0);
        // At once: in the same clock tick as the appender's own change.
        if (*c.Gone) unlink((T / ("c/DATA/" + std::string(c.Gone))).c_str());
        WriteFile(T / ("c/DATA/" + std::string(c.Made)), "");
        EXPECT_EQ(DosAppend(std::string("C:\\DATA\\") + c.Appended, "y\r\n").Code, 0);
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + std::string(c.Made))), "y\r\n");
        EXPECT_FALSE(Exists(T / ("c/DATA/" + std::string(c.Appended))));
    }
}

TEST_F(AppendTest, AppendPrefersTheExactSpelling) {
    EXPECT_EQ(DosAppend("C:\\both\\Abc.TXT", "+").Code, 0);
    EXPECT_EQ(DosAppend("C:\\both\\abc.txt", "+").Code, 0);
    // (Their text has no line end, so the bytes come after one of their own.)
    EXPECT_EQ(ReadFile(T / "c/both/Abc.TXT"), "mixed\r\n+");
    EXPECT_EQ(ReadFile(T / "c/both/abc.txt"), "lower\r\n+");
    EXPECT_EQ(ReadFile(T / "c/both/ABC.txt"), "upper");
}

TEST_F(AppendTest, AppendFollowsADirectoryMadeAgainAndANewMapping) {
    EXPECT_EQ(DosAppend("C:\\DATA\\A.STK", "1").Code, 0);
    std::filesystem::remove_all(T / "c/DATA");
    std::filesystem::create_directories(T / "c/data");
    EXPECT_EQ(DosAppend("C:\\DATA\\A.STK", "2").Code, 0);
    EXPECT_EQ(ReadFile(T / "c/data/A.STK"), "2");
    setenv("RAVLET_DRIVE_C", (T / "c/Mixed").c_str(), 1);
    EXPECT_EQ(DosAppend("C:\\A.STK", "3").Code, 0);
    EXPECT_EQ(ReadFile(T / "c/Mixed/A.STK"), "3");
}

TEST_F(AppendTest, AppendRelativeFollowsTheCurrentDirectory) {
    std::filesystem::create_directories(T / "one/DATA");
    std::filesystem::create_directories(T / "two/Data");
    std::string got = InChild([&] {
        std::string r;
        if (chdir((T / "one").c_str()) != 0) return std::string("chdir");
        r += DosAppend("X.STK", "a").Code == 0 ? "ok " : "fail ";
        r += DosAppend("DATA\\X.STK", "b").Code == 0 ? "ok " : "fail ";
        if (chdir((T / "two").c_str()) != 0) return std::string("chdir");
        r += DosAppend("X.STK", "c").Code == 0 ? "ok " : "fail ";
        r += DosAppend("DATA\\X.STK", "d").Code == 0 ? "ok" : "fail";
        return r;
    });
    EXPECT_EQ(got, "ok ok ok ok");
    EXPECT_EQ(ReadFile(T / "one/X.STK"), "a");
    EXPECT_EQ(ReadFile(T / "one/DATA/X.STK"), "b");
    EXPECT_EQ(ReadFile(T / "two/X.STK"), "c");
    EXPECT_EQ(ReadFile(T / "two/Data/X.STK"), "d");
}

TEST_F(AppendTest, AppendFailures) {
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
    for (const Case& c : cases) EXPECT_EQ(DosAppend(c.Path, "rec\r\n").Code, c.Code) << c.Path;
    EXPECT_FALSE(Exists(T / "c/DATA/nowhere"));
    // A failure leaves the next record alone.
    EXPECT_EQ(DosAppend("C:\\DATA\\OK.STK", "fine").Code, 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/OK.STK"), "fine");
}

TEST_F(AppendTest, AppendToReadOnlyIsPermissionDenied) {
    WriteFile(T / "c/DATA/RO.STK", "keep");
    chmod((T / "c/DATA/RO.STK").c_str(), 0444);
    std::filesystem::create_directories(T / "c/LOCKED");
    chmod((T / "c/LOCKED").c_str(), 0555);
    chmod(T.Path.c_str(), 0755);
    std::string got = InChild([&] {
        if (!support::DropRootRights()) return std::string("no drop");
        std::string r;
        for (const char* p : {"C:\\DATA\\RO.STK", "C:\\DATA\\ro.stk", "C:\\LOCKED\\NEW.STK"}) {
            int code = DosAppend(p, "x").Code;
            r += std::string(code == 0 ? "ok" : "fail") + ":" + std::to_string(code) + " ";
        }
        return r;
    });
    EXPECT_EQ(got, "fail:70 fail:70 fail:70 ");
    EXPECT_EQ(ReadFile(T / "c/DATA/RO.STK"), "keep");
    EXPECT_FALSE(Exists(T / "c/LOCKED/NEW.STK"));
}

TEST_F(AppendTest, ShortWriteLeavesNoHalfRecord) {
    WriteFile(T / "c/DATA/BIG.STK", "12345");
    std::string got = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {11, 11};  // room for 6 more bytes
        setrlimit(RLIMIT_FSIZE, &lim);
        int code = DosAppend("C:\\DATA\\BIG.STK", "a record of twenty..").Code;
        std::string r = std::string(code == 0 ? "ok" : "fail") + ":" + std::to_string(code);
        r += DosAppend("C:\\DATA\\BIG.STK", "fits").Code == 0 ? " ok" : " fail";
        return r;
    });
    EXPECT_EQ(got, "fail:" + std::to_string(ErrFileSizeLimit) + " ok");
    // (Its last line gets its line end first.)
    EXPECT_EQ(ReadFile(T / "c/DATA/BIG.STK"), "12345\r\nfits");
}

// ---- The end of a file: records torn by a killed run ----

const std::string Whole = "\"1992-05-13\",45.250,44.125,44.875,12345\r\n";
const std::string Next = "\"1992-05-14\",46.000,45.000,45.500,2000\r\n";

// Takes the shared lock a converting run holds on a directory, as another
// process would: a lock of another open file description.
// Another run converting in the directory: it holds the directory's lock.
struct RunLockHolder {
    int Fd = -1;
    explicit RunLockHolder(const std::string& dir) {
        Fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Fd < 0 || flock(Fd, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot lock " << dir;
    }
    ~RunLockHolder() {
        if (Fd >= 0) close(Fd);
    }
};

// The wait for another run: the notices seen, a stop after a few looks.
std::vector<std::string> WaitNotices;
int WaitLooks = 0;
bool StopAfterLooks(const std::string& notice) {
    if (!notice.empty()) WaitNotices.push_back(notice);
    return ++WaitLooks >= 150;
}

// A whole record of n bytes without its line end, in one of the forms the
// records take: plain, negative, "%" marks for values too wide, blanks
// before a volume. One is the first price
// that grows to make up the length.
std::string WholeOfLength(size_t n, int form) {
    const char* volumes[] = {"1", "%-7", "  1234", "%-12", "12345678"};
    const char* others[] = {"1.000", "-.500", "%-1.500", "0.250", "%12.000"};
    std::string vol = volumes[form % 5], other = others[form % 5];
    std::string head = "\"1992-05-13\",";
    size_t fixed = head.size() + 1 + other.size() + 1 + other.size() + 1 + vol.size();
    if (n < fixed + 5) return "";
    size_t digits = n - fixed - 5;  // of the first price beyond "9.500"
    std::string first = digits == 0 ? "9.500" : (form % 2 ? "%-" : "%") + std::string(digits - form % 2, '9') + ".500";
    if (digits == 1 && form % 2) first = "%9.500";
    // The prices that fit share one width.
    if (other[0] != '%' && first[0] != '%' && first.size() != other.size()) return "";
    return head + first + "," + other + "," + other + "," + vol;
}

struct TailCase {
    std::string Name;
    std::string Before, After;
    DosTailKind Kind;
    size_t Bytes;
    DosTailKind Mark;
};

// Each case in a run of its own.
void CheckTails(DosPathTest& t, const std::vector<TailCase>& cases, const std::string& bytes) {
    DosCloseAll();
    int n = 0;
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string name = "T" + std::to_string(++n) + ".STK";
        WriteFile(t.T / ("c/DATA/" + name), c.Before);
        DosAppended done = DosAppend("C:\\DATA\\" + name, bytes);
        EXPECT_EQ(done.Code, 0);
        EXPECT_EQ(ReadFile(t.T / ("c/DATA/" + name)), c.After);
        EXPECT_EQ(done.Tail.Kind, c.Kind);
        EXPECT_EQ(done.Tail.Bytes, c.Bytes);
        EXPECT_EQ(done.Tail.Mark, c.Mark);
    }
}

// The first n bytes of a record of values too wide for their fields.
std::string LongTorn(size_t n) {
    return std::string("\"1992-05-14\",%123456789012345.000,%123456789012345.000,%123456789012345.000,%1234567890123")
        .substr(0, n);
}

// A line that brings what follows it to the end of a page of the file.
std::string PadTo4096(const std::string& after) { return std::string(4096 - after.size() - 2, 'x') + "\r\n"; }

TEST_F(AppendTest, TheFirstAppendInARunCutsOnlyWhatAKillCanHaveMade) {
    const std::string longTail = "\"" + std::string(DosRecordMax - 1, '9');
    const std::string torn = "\"1992-05-14\",46.0";
    const std::string body = Next.substr(0, Next.size() - 2);
    const DosTailKind none = DosTailNone, ended = DosTailLineEnded;
    // Lines people and other tools leave at a file's end: none is a start
    // of a record in this program's form, so none is cut, at a page
    // boundary or anywhere else.
    const std::vector<std::string> foreign = {
        "\"2026-12-02\",45.5,44.75,45.375,9870",      // two decimals
        "\"2026-12-02\",46,45,45,2345",               // whole numbers
        "\"2026-12-02\",45.500,4.750,45.375,9870",    // unequal widths
        "\"2026-12-02\",45.500,44.750,45.375,9870.5",  // a volume with decimals
        "\"2026-12-02\",45.500,44.750,45.375,1.2E+07",
        "\"2026-12-02\",45.500,44.750,45.375,9870,0",  // a field more
        "\"2026-12-02\",45.500,44.750,45.375,9870 ",   // a trailing blank
        "\"12/02/26\",45.500,44.750,45.375,9870",      // an 8-character date
        "\"Split 2 for 1 on 2026-12-03\"",
        "a note",
        // Short quoted lines a person writes: no date of this program's form.
        "\"NOTE\"", "\"Split 2:1\"", "\"12/02/26\"", "\"x\"", "\"1992/05/14\",1.000", "\"NOTE 1992-\",",
    };
    std::vector<TailCase> cases = {
        {"empty", "", Next, none, 0, none},
        {"well ended", Whole, Whole + Next, none, 0, none},
        {"LF only", "a line\n\"1992-05-13\",1.000,1.000,1.000,1\n", "a line\n\"1992-05-13\",1.000,1.000,1.000,1\n" + Next,
         none, 0, none},
        // A start of a record that ends at a page boundary: cut off.
        {"torn in a price at a page boundary", PadTo4096(torn) + torn, PadTo4096(torn) + Next, DosTailRepaired,
         torn.size(), none},
        {"torn in the date at a page boundary", PadTo4096("\"1992-05") + "\"1992-05", PadTo4096("\"1992-05") + Next,
         DosTailRepaired, 8, none},
        // A long record (values too wide for their fields) torn after 64
        // bytes and more.
        {"torn at 70 bytes at a page boundary", PadTo4096(LongTorn(70)) + LongTorn(70), PadTo4096(LongTorn(70)) + Next,
         DosTailRepaired, 70, none},
        {"torn at 64 bytes at a page boundary", PadTo4096(LongTorn(64)) + LongTorn(64), PadTo4096(LongTorn(64)) + Next,
         DosTailRepaired, 64, none},
        {"torn at 75 bytes at a page boundary", PadTo4096(LongTorn(75)) + LongTorn(75), PadTo4096(LongTorn(75)) + Next,
         DosTailRepaired, 75, none},
        {"torn after a price's comma", PadTo4096("\"1992-05-14\",46.000,") + "\"1992-05-14\",46.000,",
         PadTo4096("\"1992-05-14\",46.000,") + Next, DosTailRepaired, 20, none},
        // Anywhere else no kill cut it: it stays and gets its line end.
        {"a start of a record elsewhere", Whole + torn, Whole + torn + "\r\n" + Next, ended, 0, none},
        {"a start of a date elsewhere", "\"1992-05", "\"1992-05\r\n" + Next, ended, 0, none},
        {"a start that cannot go on at a page boundary (width)",
         PadTo4096("\"1992-05-14\",46.000,45.00000") + "\"1992-05-14\",46.000,45.00000",
         PadTo4096("\"1992-05-14\",46.000,45.00000") + "\"1992-05-14\",46.000,45.00000\r\n" + Next, ended, 0, none},
        {"as long as a record can be", Whole + longTail.substr(0, DosRecordMax - 1),
         Whole + longTail.substr(0, DosRecordMax - 1) + "\r\n" + Next, ended, 0, none},
        // Whole records without their line end get it.
        {"whole, no CR LF", Whole + body, Whole + Next + Next, DosTailCompleted, body.size(), none},
        {"whole, its CR written", Whole + body + "\r", Whole + Next + Next, DosTailCompleted, body.size() + 1, none},
        {"whole in an LF-only file", "\"1992-05-13\",1.000,1.000,1.000,1\n" + body,
         "\"1992-05-13\",1.000,1.000,1.000,1\n" + Next + Next, DosTailCompleted, body.size(), none},
        // The DOS end mark: a run of Ctrl+Z, CR and LF after the last line
        // goes from its first Ctrl+Z on.
        {"end mark", Whole + "\x1a", Whole + Next, none, 0, DosTailRepaired},
        {"end mark and CR LF", Whole + "\x1a\r\n", Whole + Next, none, 0, DosTailRepaired},
        {"end mark and LF", Whole + "\x1a\n", Whole + Next, none, 0, DosTailRepaired},
        {"two end marks", Whole + "\x1a\x1a", Whole + Next, none, 0, DosTailRepaired},
        {"end marks on lines of their own", Whole + "\r\n\x1a\r\n\x1a\r\n", Whole + "\r\n" + Next, none, 0,
         DosTailRepaired},
        {"end mark and CR LF after a whole record", Whole + body + "\x1a\r\n", Whole + Next + Next, DosTailCompleted,
         body.size(), DosTailRepaired},
        {"end mark alone", "\x1a", Next, none, 0, DosTailRepaired},
        {"end mark after a whole record", Whole + body + "\x1a", Whole + Next + Next, DosTailCompleted, body.size(),
         DosTailRepaired},
        {"end mark after what looks torn: no kill wrote it", PadTo4096(torn + "\x1a") + torn + "\x1a",
         PadTo4096(torn + "\x1a") + torn + "\r\n" + Next, ended, 0, DosTailRepaired},
        // Anything else stays, the record on a line of its own after it.
        {"a note and CR", Whole + "a note\r", Whole + "a note\r\n" + Next, ended, 0, none},
        {"a CR inside", Whole + "\"1992\r-05", Whole + "\"1992\r-05\r\n" + Next, ended, 0, none},
        {"longer than a record", Whole + longTail, Whole + longTail + "\r\n" + Next, ended, 0, none},
        {"longer than a record, no line end at all", longTail + "9", longTail + "9\r\n" + Next, ended, 0, none},
    };
    for (const std::string& line : foreign) {
        ASSERT_FALSE(FileEndRecordStart(line.data(), line.size())) << line;
        cases.push_back({line, Whole + line, Whole + line + "\r\n" + Next, ended, 0, none});
        cases.push_back({line + ", at a page boundary", PadTo4096(line) + line, PadTo4096(line) + line + "\r\n" + Next,
                         ended, 0, none});
    }
    CheckTails(*this, cases, Next);

    // Later appends in the run look at nothing: what they write is whole.
    EXPECT_EQ(DosAppend("C:\\DATA\\T4.STK", "\"torn").Code, 0);
    DosAppended done = DosAppend("C:\\DATA\\T4.STK", Next);
    EXPECT_EQ(done.Code, 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/T4.STK"), PadTo4096(torn) + Next + "\"torn" + Next);
    EXPECT_EQ(done.Tail.Kind, DosTailNone);
    // The next run looks again.
    DosCloseAll();
    WriteFile(T / "c/DATA/T1.STK", PadTo4096("\"19") + "\"19");
    done = DosAppend("C:\\DATA\\t1.stk", Next);
    EXPECT_EQ(done.Code, 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/T1.STK"), PadTo4096("\"19") + Next);
    EXPECT_EQ(done.Tail.Kind, DosTailRepaired);
}

// A Ctrl+Z with other text after it hides that text from DOS programs:
// nothing is written after it, the file stays as it is, and the line of
// the mark is told, for every record of the run to that file.
TEST_F(AppendTest, NothingIsWrittenBehindACtrlZThatTextFollows) {
    const std::string body = Next.substr(0, Next.size() - 2);
    struct HiddenCase {
        const char* Name;
        std::string Before;
        long Line;
    };
    const std::string big(70000, 'x');  // the mark in the second buffer read
    const HiddenCase cases[] = {
        {"a byte after the mark", Whole + "\x1a" "x", 2},
        {"a record after a mark line", Whole + "\x1a\r\n" + Whole, 2},
        {"a mark inside a torn record", Whole + "\"1992-05-14\x1a" "1", 2},
        {"a mark in the first line", "\x1a" + Whole + Whole, 1},
        {"marks, then text, then a final mark", Whole + "\x1a\x1a\r\n" + Whole + "\x1a", 2},
        {"a mark far into the file", Whole + big + "\r\n" + Whole + "\x1a\r\n" + body + "\r\n", 4},
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DosCloseAll();
        WriteFile(T / "c/DATA/Z.STK", c.Before);
        for (int record = 0; record < 2; ++record) {
            uint32_t n = RunPlanAdd("C:\\DATA\\Z.STK", Next);
            DosAppended done = DosAppendRecord("C:\\DATA\\Z.STK", n);
            EXPECT_EQ(done.Code, ErrBehindMark);
            EXPECT_EQ(done.MarkLine, c.Line);
        }
        EXPECT_EQ(ReadFile(T / "c/DATA/Z.STK"), c.Before);
    }
    EXPECT_EQ(BehindMarkText(7), "a Ctrl+Z mark at line 7 hides what follows it from DOS programs; run ravlet --mend");
}

// A start of a record is what some more bytes make a whole record of.
TEST_F(AppendTest, ARecordStartIsWhatMoreBytesMakeWhole) {
    for (size_t n = 0; n + 2 <= DosRecordMax; ++n)
        for (int form = 0; form < 5; ++form) {
            std::string record = WholeOfLength(n, form);
            for (size_t cut = 1; cut < record.size(); ++cut)
                EXPECT_TRUE(FileEndRecordStart(record.data(), cut)) << record.substr(0, cut);
        }
    struct Case {
        std::string Bytes;
        bool Start;
    };
    const Case cases[] = {
        {"\"", true},
        {"\"1992-05-14\",", true},
        {"\"1992-05-14\",%", true},
        {"\"1992-05-14\",%-", true},
        {"\"1992-05-14\",%-12.000,1.000,1.000,%-", true},
        {"\"1992-05-14\",%N", false},  // a record holds numbers only
        {"\"1992-05-14\",%NAN", false},
        {"\"1992-05-14\",1.000,1.000,1.000,%-I", false},
        {"\"1992-05-14\",1.000,1.000,1.000,%INF", false},
        {"\"1992-05-14\",  -", true},
        {"\"1992-05-14\",1.000,  ", false},      // no room left for ".000" in a width of 5
        {"\"1992-05-14\",1.000,1.", true},
        {"\"1992-05-14\",1.000,1.0000", false},
        {"\"1992-05-14\",10.000,1.0", false},    // its width is 6
        {"\"1992-05-14\",10.000,1.00", false},
        {"\"1992-05-14\",10.000, 1", true},
        {"\"1992-05-14\",1.000,1.000,1.000,", true},
        {"\"1992-05-14\",1.000,1.000,1.000,12", true},
        {"\"1992-05-14\",1.000,1.000,1.000,1,", false},
        {"\"1992-05-14\",1.000,1.000,1.000,1 ", false},
        {"\"1992-05-14\"x", false},
        {"\"1992-05-14\x01", false},
        {"x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileEndRecordStart(c.Bytes.data(), c.Bytes.size()), c.Start) << c.Bytes;
}

TEST_F(AppendTest, AWholeRecordWithoutItsLineEndIsKeptAtEveryLength) {
    // Every length from the shortest record to the longest, each in the
    // forms it can take.
    std::vector<TailCase> cases;
    std::vector<bool> seen(DosRecordMax, false);
    for (size_t n = 0; n + 2 <= DosRecordMax; ++n)
        for (int form = 0; form < 5; ++form) {
            std::string record = WholeOfLength(n, form);
            if (record.empty()) continue;
            ASSERT_EQ(record.size(), n);
            seen[n] = true;
            cases.push_back({record, Whole + record, Whole + record + "\r\n" + Next, DosTailCompleted, n, DosTailNone});
        }
    size_t shortest = 32, longest = DosRecordMax - 2;
    for (size_t n = shortest; n <= longest; ++n) EXPECT_TRUE(seen[n]) << n;
    EXPECT_FALSE(seen[shortest - 1]);
    CheckTails(*this, cases, Next);
}

// The tails a kill can leave of one record, cut after each of its bytes: a
// kill stops a write at a page boundary of the file. There, cut before its
// volume, the record is torn and cut off; cut inside its volume or before
// its CR, it looks whole, and is finished when the same record is written
// first. Anywhere
// else no kill cut it: it keeps what it holds and gets its line end.
TEST_F(AppendTest, ARecordCutAfterEachOfItsBytes) {
    const std::string body = Next.substr(0, Next.size() - 2);
    const size_t volumeAt = body.rfind(',') + 1;
    const std::string other = "\"1992-05-15\",47.000,46.000,46.500,3000\r\n";
    std::vector<TailCase> elsewhere, atPage, atPageOther;
    for (size_t cut = 1; cut < Next.size(); ++cut) {
        std::string tail = Next.substr(0, cut);
        std::string name = std::to_string(cut) + " bytes";
        // A line that brings the tail's end to the page boundary.
        std::string pad = std::string(4096 - cut - 2, 'x') + "\r\n";
        if (cut <= volumeAt) {
            elsewhere.push_back({name, Whole + tail, Whole + tail + "\r\n" + Next, DosTailLineEnded, 0, DosTailNone});
            atPage.push_back({name, pad + tail, pad + Next, DosTailRepaired, cut, DosTailNone});
            atPageOther.push_back({name, pad + tail, pad + other, DosTailRepaired, cut, DosTailNone});
        } else if (cut <= body.size()) {
            elsewhere.push_back({name, Whole + tail, Whole + tail + "\r\n" + Next, DosTailCompleted, cut, DosTailNone});
            // Cut before its CR it is the record the killed run was writing
            // as well: the same written first gets only its line end.
            atPage.push_back({name, pad + tail, pad + Next, DosTailFinished, cut, DosTailNone});
            atPageOther.push_back(
                {name, pad + tail, pad + tail + "\r\n" + other, DosTailCompleted, cut, DosTailNone});
        } else {
            // After its CR: all its bytes are there.
            elsewhere.push_back({name, Whole + tail, Whole + Next + Next, DosTailCompleted, cut, DosTailNone});
            atPage.push_back({name, pad + tail, pad + Next + Next, DosTailCompleted, cut, DosTailNone});
            atPageOther.push_back({name, pad + tail, pad + Next + other, DosTailCompleted, cut, DosTailNone});
        }
    }
    {
        SCOPED_TRACE("the tail ends elsewhere than at a page boundary");
        CheckTails(*this, elsewhere, Next);
    }
    {
        SCOPED_TRACE("at a page boundary, the same record written");
        CheckTails(*this, atPage, Next);
    }
    {
        SCOPED_TRACE("at a page boundary, another record written");
        CheckTails(*this, atPageOther, other);
    }
}

std::string Many(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
}

// Appends records to one file as a run does, each planned first; tells
// for each whether it was found held.
std::string AppendAsARun(const std::string& dosPath, const std::vector<std::string>& records) {
    std::vector<uint32_t> planned;
    for (const std::string& r : records) planned.push_back(RunPlanAdd(dosPath, r));
    std::string skipped;
    for (uint32_t n : planned) {
        DosAppended done = DosAppendRecord(dosPath, n);
        int code = done.Code;
        skipped += code != 0 ? '!' : done.Skipped ? '=' : '.';
    }
    return skipped;
}

// Two records of one day and prices whose volumes begin alike (12 and 123):
// a tail at a page boundary that reads as the shorter may be the longer cut
// in its volume. It is the record the killed run was writing, the first of
// the run's records there that the file does not hold, and is used once.
TEST_F(AppendTest, ATailThatReadsAsOneRecordAndBeginsAnotherIsUsedOnce) {
    const std::string x = "\"1992-05-14\",1.000,1.000,1.000,12\r\n";
    const std::string y = "\"1992-05-14\",1.000,1.000,1.000,123\r\n";
    const std::string cut = x.substr(0, x.size() - 2);  // x without its line end, y cut in its volume
    struct Case {
        std::string Name, Before;
        std::vector<std::string> Records;
        std::string After, Skipped;
    };
    const Case cases[] = {
        {"the longer first, torn", PadTo4096(cut) + cut, {y, x}, PadTo4096(cut) + y + x, ".."},
        {"the shorter first and held, the longer torn", PadTo4096(x + cut) + x + cut, {x, y}, PadTo4096(x + cut) + x + y,
         "=."},
        {"the shorter without its line end, no kill", PadTo4096(cut) + cut, {x, y}, PadTo4096(cut) + x + y, ".."},
        {"the same tail, another run's order", PadTo4096(cut) + cut, {x, x, y}, PadTo4096(cut) + x + x + y, "..."},
        // Held copies of X, X, Y against a file of X and Y: one copy each.
        {"copies held", x + y, {x, x, y}, x + y + x, "=.="},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DosCloseAll();
        std::string name = "P" + std::to_string(++n) + ".STK";
        WriteFile(T / ("c/DATA/" + name), c.Before);
        EXPECT_EQ(AppendAsARun("C:\\DATA\\" + name, c.Records), c.Skipped);
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + name)), c.After);
    }
}

// Names that only begin with the wanted one, enough of them that some
// share its slot of the name table: none is taken for it, in either case.
TEST_F(AppendTest, ANameThatOnlyBeginsWithTheWantedOneIsNotIt) {
    // The names longer by a suffix that the table of a small folder puts in
    // the slot of XYZ.STK itself (its hash: FNV-1a of the name in upper
    // case, 1,024 slots), as XYZ.STK.525 is.
    auto slot = [](const std::string& name) {
        uint32_t h = 2166136261u;
        for (char c : name) h = (h ^ (unsigned char)DosFold(c)) * 16777619u;
        return h & 1023;
    };
    std::vector<std::string> longer;
    for (int n = 0; longer.size() < 4; ++n)
        if (slot("XYZ.STK." + std::to_string(n)) == slot("XYZ.STK")) longer.push_back("XYZ.STK." + std::to_string(n));
    for (const std::string& n : longer) WriteFile(T / ("c/DATA/" + n), "other\r\n");
    EXPECT_EQ(DosAppend("C:\\DATA\\XYZ.STK", Next).Code, 0);
    EXPECT_EQ(DosAppend("C:\\DATA\\abc.stk", Next).Code, 0);
    for (const std::string& n : longer) EXPECT_EQ(ReadFile(T / ("c/DATA/" + n)), "other\r\n") << n;
    EXPECT_EQ(ReadFile(T / "c/DATA/XYZ.STK"), Next);
    EXPECT_EQ(ReadFile(T / "c/DATA/abc.stk"), Next);
    DosCloseAll();
    // The next run looks the names up in the other case as well.
    EXPECT_EQ(DosAppend("C:\\DATA\\xyz.stk", Whole).Code, 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/XYZ.STK"), Next + Whole);
    EXPECT_FALSE(Exists(T / "c/DATA/xyz.stk"));
}

TEST_F(AppendTest, ARecordItsFileHeldIsNotAppendedAgain) {
    const std::string older = "\"1992-05-12\",44.000,43.000,43.500,1000\r\n";
    const std::string today = "\"1992-05-20\",47.000,46.000,46.500,500\r\n";
    const std::string body = Next.substr(0, Next.size() - 2);
    struct Case {
        std::string Name, Before;
        std::vector<std::string> Records;
        std::string After, Skipped;
    };
    const Case cases[] = {
        {"held", older + Whole + Next, {Whole, Next}, older + Whole + Next, "=="},
        {"held once, written twice", Whole, {Whole, Whole}, Whole + Whole, "=."},
        {"held twice", Whole + Whole, {Whole, Whole, Whole}, Whole + Whole + Whole, "==."},
        {"an older record not held", Whole + Next, {older}, Whole + Next + older, "."},
        // A last record without line end that the run holds gets its line
        // end: the file ends as if the record had been written.
        {"held without its line end", Whole + body, {Next, Whole}, Whole + Next, "=="},
        // At a page boundary it may be cut in its volume: not held, but the
        // record the killed run was writing, which the first write finishes.
        {"held without its line end, at a page boundary", PadTo4096(body) + body, {Next}, PadTo4096(body) + Next, "."},
        {"held with LF only", "\"1992-05-14\",46.000,45.000,45.500,2000\n", {Next}, "\"1992-05-14\",46.000,45.000,45.500,2000\n", "="},
        // Wherever it lies, whatever the dates around it say.
        {"behind older ones", Next + Many(older, 30), {Next}, Next + Many(older, 30), "="},
        {"a later day behind older ones", today + Many(older, 30), {today, older}, today + Many(older, 30), "=="},
        {"the first of many", Whole + Many(older, 200), {older, Whole, older}, Whole + Many(older, 200), "==="},
        {"newest first", Next + Whole + older, {older, Whole, Next, Next}, Next + Whole + older + Next, "===."},
        {"a newer record is looked for nowhere", Whole, {Next}, Whole + Next, "."},
        // The end is mended before the first write, held records before it or not.
        {"held, then a new one after a last record without line end", Whole + body, {Next, today},
         Whole + body + "\r\n" + today, "=."},
        {"held, then a new one after a torn record", PadTo4096(Whole + "\"1992-05") + Whole + "\"1992-05",
         {Whole, today}, PadTo4096(Whole + "\"1992-05") + Whole + today, "=."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string name = "H" + std::to_string(++n) + ".STK";
        WriteFile(T / ("c/DATA/" + name), c.Before);
        EXPECT_EQ(AppendAsARun("C:\\DATA\\" + name, c.Records), c.Skipped);
        EXPECT_EQ(ReadFile(T / ("c/DATA/" + name)), c.After);
    }
    // The next run knows what this one wrote.
    DosCloseAll();
    EXPECT_EQ(AppendAsARun("C:\\DATA\\H2.STK", {Whole}), "=");
    EXPECT_EQ(ReadFile(T / "c/DATA/H2.STK"), Whole + Whole);
}

// A run's later records for a file go straight to it; what became of the
// file since its last record, or another spelling asked for, still sends
// each record where the name finds it now.
TEST_F(AppendTest, ARunsLaterRecordsFollowWhatBecameOfTheirFile) {
    const std::string r3 = "\"1992-05-15\",46.500,45.500,46.000,3000\r\n";
    const std::string r4 = "\"1992-05-18\",47.000,46.500,46.750,4000\r\n";
    struct Case {
        const char* Name;
        std::function<void(const std::string& dir)> Between;  // after the second record
        const char* Third;                                    // the spelling the third record asks for
        std::string After;                                    // of X.STK
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, "X.STK", "old\r\n" + Whole + Next + r3 + r4},
        {"another spelling asked for", [](const std::string&) {}, "x.stk", "old\r\n" + Whole + Next + r3 + r4},
        {"removed", [](const std::string& d) { std::remove((d + "/X.STK").c_str()); }, "X.STK", r3 + r4},
        {"another file made", [](const std::string&) { DosAppend("C:\\DATA\\Y.STK", Whole); }, "X.STK",
         "old\r\n" + Whole + Next + r3 + r4},
        {"removed and made again by another program",
         [](const std::string& d) {
             std::remove((d + "/X.STK").c_str());
             WriteFile(d + "/X.STK", "new\r\n");
         },
         "X.STK", "new\r\n" + r3 + r4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string dir = T / "c/DATA";
        WriteFile(dir + "/X.STK", "old\r\n");
        const std::string path = "C:\\DATA\\X.STK", third = std::string("C:\\DATA\\") + c.Third;
        uint32_t n1 = RunPlanAdd(path, Whole), n2 = RunPlanAdd(path, Next), n3 = RunPlanAdd(third, r3),
                 n4 = RunPlanAdd(path, r4);
        EXPECT_EQ(DosAppendRecord(path, n1).Code, 0);
        EXPECT_EQ(DosAppendRecord(path, n2).Code, 0);
        c.Between(dir);
        EXPECT_EQ(DosAppendRecord(third, n3).Code, 0);
        EXPECT_EQ(DosAppendRecord(path, n4).Code, 0);
        EXPECT_EQ(ReadFile(dir + "/X.STK"), c.After);
        EXPECT_EQ(Exists(dir + "/X.STK") + Exists(dir + "/x.stk"), 1);
        DosCloseAll();
    }
}

// The directory's watch is needed only while a file may have to be made:
// a run into files found in the spelling asked for never takes one, and it
// goes once every file of the run has been found, unless one cannot be.
TEST_F(AppendTest, TheWatchLastsFromTheFirstMissUntilEveryFileIsFound) {
    struct Case {
        const char* Name;
        std::vector<const char*> Records;  // the file of each record, in order
        std::string Watched;               // after each record: w watched, . not
    };
    const Case cases[] = {
        {"files found as asked", {"OLD.STK", "OLD2.STK", "OLD.STK"}, "..."},
        {"a new file, then a found one", {"NEW.STK", "OLD.STK", "NEW.STK", "OLD.STK"}, "w..."},
        {"a found one, then two new", {"OLD.STK", "NEW.STK", "NEW2.STK", "OLD.STK"}, ".w.."},
        {"another spelling of a found one", {"old.stk", "OLD2.STK", "OLD2.STK"}, "w.."},
        {"a file that cannot be made", {"NEW.STK", "DIR.STK", "NEW.STK", "DIR.STK"}, "wwww"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string dir = T / "c/DATA";
        support::RemoveTree(dir);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        WriteFile(dir + "/OLD.STK", "old\r\n");
        WriteFile(dir + "/OLD2.STK", "old\r\n");
        ASSERT_EQ(mkdir((dir + "/DIR.STK").c_str(), 0755), 0);
        std::vector<uint32_t> planned;
        for (const char* f : c.Records) planned.push_back(RunPlanAdd(std::string("C:\\DATA\\") + f, Whole));
        std::string watched;
        for (size_t i = 0; i < planned.size(); ++i) {
            std::string path = std::string("C:\\DATA\\") + c.Records[i];
            int code = DosAppendRecord(path, planned[i]).Code;
            EXPECT_EQ(code != 0, std::string(c.Records[i]) == "DIR.STK") << path;
            watched += NameCacheWatched() ? 'w' : '.';
        }
        EXPECT_EQ(watched, c.Watched);
        DosCloseAll();
        // Each record in the file its name finds, and no file made twice.
        std::map<std::string, std::string> expected = {{"OLD.STK", "old\r\n"}, {"OLD2.STK", "old\r\n"}};
        for (const char* f : c.Records)
            if (DosFoldText(f) != "DIR.STK") expected[DosFoldText(f)] += Whole;
        std::map<std::string, std::string> files = StkFilesIn(dir);
        files.erase("DIR.STK");
        EXPECT_EQ(files, expected);
    }
}

TEST_F(AppendTest, ARecordIsFoundAnywhereInALongFile) {
    // A long file, oldest first: a record of its first day is found as
    // well as one of its last, each byte read once.
    std::string file;
    char line[64];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(line, sizeof line, "\"%04d-%02d-%02d\",1.000,1.000,1.000,%d\r\n", 1980 + i / 336,
                      1 + i / 28 % 12, 1 + i % 28, i);
        file += line;
    }
    WriteFile(T / "c/DATA/LONG.STK", file);
    std::string first = file.substr(0, file.find('\n') + 1);
    std::string last = file.substr(file.rfind('\n', file.size() - 2) + 1);
    EXPECT_EQ(AppendAsARun("C:\\DATA\\LONG.STK", {last, first, first}), "==.");
    EXPECT_EQ(ReadFile(T / "c/DATA/LONG.STK"), file + first);
}

TEST_F(AppendTest, ARunWaitsForAnotherConvertingInTheDirectoryAndAStopEndsTheWait) {
    const std::string torn = "\"1992-05-14\",46.0";
    const std::string before = PadTo4096(Whole + torn) + Whole;
    WriteFile(T / "c/DATA/A.STK", before + torn);
    WaitNotices.clear();
    WaitLooks = 0;
    DirLockOnWait(StopAfterLooks);
    {
        RunLockHolder other(T / "c/DATA");
        DosAppended done = DosAppend("C:\\DATA\\A.STK", Next);
        EXPECT_TRUE(done.Stopped);
        EXPECT_EQ(done.Code, 0);
        // Nothing written or changed while the other run converts.
        EXPECT_EQ(ReadFile(T / "c/DATA/A.STK"), before + torn);
        EXPECT_EQ(WaitNotices, std::vector<std::string>{"Waiting for another run converting in C:\\DATA"});
        DosCloseAll();
    }
    DirLockOnWait(nullptr);
    // That run has ended: the next one repairs, and keeps the lock until
    // its end, so that another run now waits for it.
    DosAppended done = DosAppend("C:\\DATA\\A.STK", Next);
    EXPECT_EQ(done.Code, 0);
    EXPECT_EQ(done.Tail.Kind, DosTailRepaired);
    EXPECT_EQ(ReadFile(T / "c/DATA/A.STK"), before + Next);
    int probe = open((T / "c/DATA").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_SH | LOCK_NB), 0) << "the lock went before the run ended";
    // Code that takes the lock again for a step of its own keeps it so.
    EXPECT_EQ(DirLock(), DirLocked);
    DirUnlock();
    EXPECT_NE(flock(probe, LOCK_SH | LOCK_NB), 0) << "DirUnlock let the run's lock go";
    DosCloseAll();
    EXPECT_EQ(flock(probe, LOCK_SH | LOCK_NB), 0) << "the lock stayed after the run ended";
    close(probe);
}

// The data directory removed and made again while a run appends: the run
// goes on in the new one under its lock, and the removed one's lock goes
// (no name leads there any more, and no run waits while holding a lock).
TEST_F(AppendTest, ADirectoryMadeAgainMidRunTakesTheRunsLock) {
    const std::string dir = T / "c/DATA";
    ASSERT_EQ(DosAppend("C:\\DATA\\A.STK", Whole).Code, 0);
    int old = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    EXPECT_NE(flock(old, LOCK_SH | LOCK_NB), 0) << "no lock while the run appends";
    support::RemoveTree(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(DosAppend("C:\\DATA\\A.STK", Next).Code, 0);
    EXPECT_EQ(ReadFile(dir + "/A.STK"), Next);
    int made = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(made, 0);
    EXPECT_NE(flock(made, LOCK_SH | LOCK_NB), 0) << "the new directory is not locked";
    EXPECT_EQ(flock(old, LOCK_SH | LOCK_NB), 0) << "the removed directory's lock stayed";
    DosCloseAll();
    EXPECT_EQ(flock(made, LOCK_SH | LOCK_NB), 0) << "the lock stayed after the run ended";
    close(made);
    close(old);
}

TEST_F(AppendTest, AFileThatMayNotBeReadIsNotWrittenBehindAnEndNotSeen) {
    // A file that may be written but not read cannot be looked at: its
    // records are not stored, so that none is glued to its last line or
    // stored twice; the file stays as it was.
    const std::string body = Next.substr(0, Next.size() - 2);
    WriteFile(T / "c/DATA/WO.STK", Whole + body);
    chmod((T / "c/DATA/WO.STK").c_str(), 0200);
    std::string got = InChild([&] {
        if (!support::DropRootRights()) return std::string("root kept");
        std::string r;
        for (const std::string& rec : {Next, Whole}) {
            uint32_t n = RunPlanAdd("C:\\DATA\\WO.STK", rec);
            r += std::to_string(DosAppendRecord("C:\\DATA\\WO.STK", n).Code) + " ";
        }
        return r;
    });
    EXPECT_EQ(got, std::to_string(ErrEndUnreadable) + " " + std::to_string(ErrEndUnreadable) + " ");
    chmod((T / "c/DATA/WO.STK").c_str(), 0644);
    EXPECT_EQ(ReadFile(T / "c/DATA/WO.STK"), Whole + body);
    EXPECT_EQ(BasicErrorCode(ErrEndUnreadable), ErrPermissionDenied);
}

// A write refused: a file this run made and could not write to goes again; one
// that held something, or that another run wrote to meanwhile, stays.
TEST_F(AppendTest, ANewFileThatCouldNotBeWrittenIsRemovedAgain) {
    WriteFile(T / "c/DATA/OLD.STK", Whole);
    std::string got = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {0, 0};  // no byte more
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string r;
        for (const char* name : {"NEW1.STK", "new2.stk", "OLD.STK", "NEW1.STK"})
            r += std::to_string(DosAppend(std::string("C:\\DATA\\") + name, Next).Code) + " ";
        return r;
    });
    const std::string limit = std::to_string(ErrFileSizeLimit) + " ";
    EXPECT_EQ(got, limit + limit + limit + limit);
    EXPECT_FALSE(Exists(T / "c/DATA/NEW1.STK"));
    EXPECT_FALSE(Exists(T / "c/DATA/new2.stk"));
    EXPECT_EQ(ReadFile(T / "c/DATA/OLD.STK"), Whole);
    // The run goes on into the same directory: the names it removed are gone
    // from what it knows too.
    EXPECT_EQ(DosAppend("C:\\DATA\\NEW1.STK", Next).Code, 0);
    EXPECT_EQ(ReadFile(T / "c/DATA/NEW1.STK"), Next);
}

TEST_F(AppendTest, AReadOnlyFileSystemIsSaidSo) {
    EXPECT_EQ(DosErrorText(DosErrnoCode(EROFS, ErrFileNotFound), "C:\\DATA\\A.STK"), "read-only file system");
    EXPECT_EQ(BasicErrorCode(DosErrnoCode(EROFS, ErrFileNotFound)), ErrPermissionDenied);
    EXPECT_EQ(DosErrorText(DosErrnoCode(EACCES, ErrFileNotFound), "C:\\DATA\\A.STK"), "permission denied");
}

TEST_F(AppendTest, AFullDiskAQuotaAndTheFileSizeLimitAreToldApart) {
    struct Case {
        int Errno;
        const char* Text;
    };
    for (const Case& c : {Case{ENOSPC, "disk full"}, Case{EDQUOT, "disk quota exceeded"},
                          Case{EFBIG, "the file would grow beyond the file size limit (ulimit -f)"}}) {
        int code = DosErrnoCode(c.Errno, ErrFileNotFound);
        EXPECT_EQ(DosErrorText(code, "C:\\DATA\\A.STK"), c.Text);
        // To the trap, each is the disk full of BASIC.
        EXPECT_EQ(BasicErrorCode(code), ErrDiskFull);
    }
}

// ---- Wildcards ----

}  // namespace
