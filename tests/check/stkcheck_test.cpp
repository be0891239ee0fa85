// The look at one price-history file and its mend, on a table of the file
// shapes users have: each damage alone and mixed, people's lines around it.
#include "check/stkcheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A, B and C are whole records on consecutive days, so their order here is their date order.
const std::string A = "\"1992-05-12\",46.250,45.125,45.875,2345";
const std::string B = "\"1992-05-13\",46.500,45.250,46.000,3456";
const std::string C = "\"1992-05-14\",45.250,44.125,44.875,12345";
const std::string B2 = "\"1992-05-13\",46.750,45.250,46.000,3456";  // B's date, other values
// Later than the day Today() sets, which is what makes it a future date.
const std::string Future = "\"2031-01-02\",45.250,44.125,44.875,12345";
const std::string Unreal = "\"1992-02-30\",45.250,44.125,44.875,12345";
// It holds B's date but does not start with a quoted one, so it counts as a note and not as a
// record.
const std::string Note = "Split 2 for 1 on 1992-05-13";

// A fixed day in place of the clock's, so that Future stays in the future whenever the tests run.
CheckSettings Today() {
    CheckSettings s;
    s.Today = "2026-06-01";
    return s;
}

std::string L(const std::string& t) { return t + "\r\n"; }

struct Told {
    std::vector<CheckFinding> Findings;
};
// The callback for CheckStkBytes; context is the Told passed as its last argument. Text and Before
// are emptied in the copy, as it outlives the call and the tests read just the kind, the line
// numbers and the tail.
void Collect(void* context, const CheckFinding& f) {
    CheckFinding kept = f;
    kept.Text = {};
    kept.Before = {};
    static_cast<Told*>(context)->Findings.push_back(kept);
}

struct Shape {
    const char* Name;
    std::string Bytes;
    std::vector<std::pair<CheckKind, long>> Found;  // kind and line, in the order told
    std::string Mended;                             // "" when the mend changes nothing
};

// The file shapes with what must be told and written for each. Line numbers are those of the
// damaged file, so both records of a glued line share one number.
std::vector<Shape> Shapes() {
    const std::string start = "\"1992-05-14\",46.0";
    const std::string pad(8192 - start.size() - 2, 'x');
    // Exactly 8192 bytes: 8173 of padding, 2 of line end and the 17 of start. The same start in a
    // short file is not taken as torn and just gets its line end.
    const std::string pageTorn = pad + "\r\n" + start;
    return {
        {"empty", "", {}, ""},
        {"clean", L(A) + L(B) + L(C), {}, ""},
        {"notes around", L(Note) + L(A) + L("") + L(Note) + L(B), {}, ""},
        {"one line, no line end", A, {{CheckNoLineEnd, 1}}, L(A)},
        {"note last, no line end", L(A) + Note, {{CheckNoLineEnd, 2}}, L(A) + L(Note)},
        {"glued", L(A) + B + C + "\r\n", {{CheckGlued, 2}}, L(A) + L(B) + L(C)},
        {"glued to a note", Note + A + "\r\n" + L(B), {{CheckGlued, 1}}, L(Note) + L(A) + L(B)},
        {"repeated", L(A) + L(B) + L(A) + L(B) + L(C), {{CheckRepeat, 3}, {CheckRepeat, 4}}, L(A) + L(B) + L(C)},
        {"repeat with notes", L(A) + L(Note) + L(A) + L(Note), {{CheckRepeat, 3}}, L(A) + L(Note) + L(Note)},
        {"conflict", L(A) + L(B) + L(B2), {{CheckConflict, 3}}, ""},
        {"out of order", L(B) + L(A) + L(C), {{CheckOrder, 2}}, ""},
        {"future", L(A) + L(Future), {{CheckFuture, 2}}, ""},
        {"no real date", L(A) + L(Unreal), {{CheckUnreal, 2}}, ""},
        {"ctrl-z before records", L(A) + "\x1a" + L(B), {{CheckCtrlZ, 2}}, L(A) + L(B)},
        {"ctrl-z line before records", L(A) + L("\x1a") + L(B), {{CheckCtrlZ, 2}}, L(A) + L("") + L(B)},
        // A conversion stores nothing behind a Ctrl+Z that text follows: the
        // mend must free such a file too.
        {"ctrl-z with only notes after", L(A) + L("\x1a" + Note), {{CheckCtrlZ, 2}}, L(A) + L(Note)},
        {"ctrl-z line before a note", L(A) + L("\x1a") + L(Note), {{CheckCtrlZ, 2}}, L(A) + L("") + L(Note)},
        {"ctrl-z after the last note", L(A) + L(Note + "\x1a"), {}, ""},
        {"end mark", L(A) + "\x1a", {}, ""},
        {"end mark after a record without line end", A + "\x1a", {{CheckNoLineEnd, 1}}, L(A) + "\x1a"},
        {"lf only", A + "\n" + B + "\n", {{CheckLfOnly, 1}}, L(A) + L(B)},
        {"cr only", A + "\r" + B + "\r", {{CheckCrOnly, 1}}, L(A) + L(B)},
        {"byte-order mark", "\xEF\xBB\xBF" + L(A), {{CheckBom, 1}}, L(A)},
        {"torn at a page boundary", pageTorn, {{CheckTorn, 2}}, pad + "\r\n"},
        {"same start, not at a page boundary", L(A) + "\"1992-05-14\",46.0", {{CheckNoLineEnd, 2}},
         L(A) + L("\"1992-05-14\",46.0")},
        {"mixed", "\xEF\xBB\xBF" + A + "\n" + L(Note) + L(A) + B + C + "\r" + "\x1a" + L(B) + C,
         {{CheckBom, 1}, {CheckRepeat, 3}, {CheckGlued, 4}, {CheckCtrlZ, 5}, {CheckRepeat, 5}, {CheckNoLineEnd, 6},
          {CheckRepeat, 6}, {CheckLfOnly, 1}, {CheckCrOnly, 4}},
         L(A) + L(Note) + L(B) + L(C)},
    };
}

TEST(StkCheck, FindsEachShapeAndMendsIt) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.Name);
        Told told;
        std::string mended;
        CheckSettings s = Today();
        CheckResult r = CheckStkBytes(shape.Bytes, s, &mended, Collect, &told);
        std::vector<std::pair<CheckKind, long>> found;
        for (const CheckFinding& f : told.Findings) found.push_back({f.Kind, f.Line});
        EXPECT_EQ(found, shape.Found);
        EXPECT_EQ(CheckNeedsMend(r, s), !shape.Mended.empty());
        // Compared inside EXPECT_TRUE, so that a failure prints 400 bytes and not a whole padded
        // page. Where there is nothing to mend, the output must still be the complete input.
        EXPECT_TRUE(mended == (shape.Mended.empty() ? shape.Bytes : shape.Mended)) << mended.substr(0, 400);
        // The mended file is clean of every kind the mend changes.
        CheckResult again = CheckStkBytes(mended, s, nullptr);
        EXPECT_FALSE(CheckNeedsMend(again, s));
    }
}

TEST(StkCheck, TellsWhereTheOtherLineIs) {
    Told told;
    CheckStkBytes(L(A) + L(B) + L(Note) + L(A) + L(B2), Today(), nullptr, Collect, &told);
    ASSERT_EQ(told.Findings.size(), 2u);
    EXPECT_EQ(told.Findings[0].Kind, CheckRepeat);
    EXPECT_EQ(told.Findings[0].Other, 1);
    EXPECT_EQ(told.Findings[1].Kind, CheckConflict);
    EXPECT_EQ(told.Findings[1].Other, 2);
}

TEST(StkCheck, CountsRecordsAndNotes) {
    CheckResult r = CheckStkBytes(L(Note) + L(A) + L(A) + B + C + "\r\n" + L(""), Today(), nullptr);
    EXPECT_EQ(r.Lines, 5);
    EXPECT_EQ(r.Records, 4);
    EXPECT_EQ(r.Notes, 2);
    EXPECT_EQ(r.LastRecordLine, 4);
}

// Each of the four files has one thing that needs a person's choice: a conflict, a future date, an
// unreal date, a wrong order. It is reported as left over, and does not by itself call for a mend.
TEST(StkCheck, LeavesConflictsDatesAndOrderUnlessSortIsAsked) {
    CheckSettings s = Today();
    for (const std::string& bytes : {L(A) + L(B) + L(B2), L(A) + L(Future), L(Unreal), L(B) + L(A)}) {
        CheckResult r = CheckStkBytes(bytes, s, nullptr);
        EXPECT_TRUE(CheckLeavesSome(r, s)) << bytes;
        EXPECT_FALSE(CheckNeedsMend(r, s)) << bytes;
    }
}

TEST(StkCheck, SortKeepsEachNoteWithTheRecordBeforeIt) {
    CheckSettings s = Today();
    s.Sort = true;
    std::string mended;
    // Unreal has no date to sort by, so it travels behind A as a note does. The head note has no
    // record before it and stays first, B and B2 share a date and keep their order, and the last A
    // goes as a repeat.
    std::string bytes = L(Note + " (head)") + L(C) + L("after C") + L(A) + L(Unreal) + L("after A") + L(B) + L(B2) + L(A);
    CheckResult r = CheckStkBytes(bytes, s, &mended);
    // Only A's step back from C counts. B and B2 are older than C too, but the record before them
    // is A, and the last A is a repeat.
    EXPECT_EQ(r.Count[CheckOrder], 1);
    EXPECT_EQ(mended, L(Note + " (head)") + L(A) + L(Unreal) + L("after A") + L(B) + L(B2) + L(C) + L("after C"));
    EXPECT_EQ(CheckStkBytes(mended, s, nullptr).Count[CheckOrder], 0);
}

// With MayCut off the torn start is still counted, but it stays as it is: it does not even get a
// line end, which would make it look like a finished line.
TEST(StkCheck, ATornRecordStaysWhenACutIsNotAllowed) {
    std::string start = "\"1992-05-14\",46.0";
    std::string bytes = std::string(8192 - start.size() - 2, 'x') + "\r\n" + start;
    CheckSettings s = Today();
    s.MayCut = false;
    std::string mended;
    CheckResult r = CheckStkBytes(bytes, s, &mended);
    EXPECT_EQ(r.Count[CheckTorn], 1);
    EXPECT_TRUE(CheckLeavesSome(r, s));
    EXPECT_EQ(mended, bytes);
}

// The file ends at byte 8192 with all five fields there, but a last number such as 2345 cannot
// show whether more digits followed. The finding is marked doubtful, and the record is kept.
TEST(StkCheck, AWholeRecordAtAPageBoundaryIsDoubtfulAndGetsItsLineEnd) {
    std::string bytes = std::string(8192 - A.size() - 2, 'x') + "\r\n" + A;
    Told told;
    std::string mended;
    CheckStkBytes(bytes, Today(), &mended, Collect, &told);
    ASSERT_EQ(told.Findings.size(), 1u);
    EXPECT_EQ(told.Findings[0].Tail, CheckTailDoubtful);
    EXPECT_EQ(mended, bytes + "\r\n");
}

TEST(StkCheck, LinesLongerThanTheBufferAndCrLfSplitAcrossIt) {
    // A CR as the buffer's last byte and its LF as the next read's first.
    std::string note(65535, 'n');
    // Four lines: the CR LF pair split between reads, a record, a line of 200,000 bytes with a
    // bare LF, and a repeat. Taking the split pair as two line ends would show as a CR-only
    // finding and a fifth line.
    std::string bytes = note + "\r\n" + L(A) + std::string(200000, 'm') + "\n" + L(A);
    std::string mended;
    Told told;
    CheckResult r = CheckStkBytes(bytes, Today(), &mended, Collect, &told);
    EXPECT_EQ(r.Lines, 4);
    EXPECT_EQ(r.Count[CheckLfOnly], 1);
    EXPECT_EQ(r.Count[CheckCrOnly], 0);
    EXPECT_EQ(r.Count[CheckRepeat], 1);
    EXPECT_EQ(mended, note + "\r\n" + L(A) + std::string(200000, 'm') + "\r\n");
}

TEST(StkCheck, ManyRecordsGrowTheTableAndStillFindRepeats) {
    std::string bytes, twice;
    for (int d = 0; d < 5000; ++d) {
        char rec[64];
        // The years 1000 to 5999 give 5000 distinct dates in rising order, each with its own last
        // field.
        std::snprintf(rec, sizeof rec, "\"%04d-01-01\",1.000,1.000,1.000,%d", 1000 + d, d);
        bytes += L(rec);
    }
    // The second copy starts again at the year 1000, yet no order finding may come of it, as each
    // of its records is a repeat. A lookup that lost entries while the table grew would show as
    // fewer than 5000 repeats.
    CheckResult r = CheckStkBytes(bytes + bytes, Today(), nullptr);
    EXPECT_EQ(r.Count[CheckRepeat], 5000);
    EXPECT_EQ(r.Count[CheckConflict], 0);
    EXPECT_EQ(r.Count[CheckOrder], 0);
}

}  // namespace

namespace {

TEST(StkCheck, SortedTheEndMarkStaysLast) {
    CheckSettings s = Today();
    s.Sort = true;
    std::string mended;
    // A lacks a line end and stands right before the Ctrl+Z. Sorting moves A to the front, where
    // it gets its line end, while the mark must stay behind: moved along with A it would stand
    // before B, a damage of its own.
    CheckStkBytes(L(B) + A + "\x1a", s, &mended);
    EXPECT_EQ(mended, L(A) + L(B) + "\x1a");
}

}  // namespace
