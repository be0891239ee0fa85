#include "store/runplan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/dosfold.h"
#include "base/texthash.h"
#include "dos/dospath.h"
#include "store/textblocks.h"

namespace {

// A record: where its bytes lie, its group, and its group's chain, which
// has a bit to spare, as a run holds fewer than 2^31 records.
struct PlannedRecord {
    uint64_t At = 0;  // its bytes' place in the plan's texts, their length before them
    uint32_t Group = 0;
    uint32_t Next : 31;  // the group's record before, NoRecord for none
    uint32_t Done : 1;
    PlannedRecord() : Next(0), Done(0) {}
};
static_assert(sizeof(PlannedRecord) == 16);

// No record: a group's First (UINT32_MAX when it has none) cut to Next's bits.
constexpr uint32_t NoRecord = UINT32_MAX >> 1;

struct Group {
    uint32_t First = UINT32_MAX;  // its latest record, which links to the one before
    uint32_t Left = 0;  // records without their append yet, with FoundBit once its file was found
    uint64_t NameAt = 0;  // its folded name in Names
    uint32_t Length = 0;  // of that name, with StkBit; UINT32_MAX for one that matches none
};

// The groups in blocks of a fixed count, as the records are: a run of many
// files never holds two copies of them while it grows.
constexpr uint32_t GroupShift = 12;
constexpr uint32_t GroupsPerBlock = uint32_t{1} << GroupShift;

// The notes of the groups whose records are being appended, by group
// number modulo their count (RunPlanSlots): a group's note is only worth
// keeping while its file takes records, and a run of many files with a
// record or two each keeps no note per file. A note taken by another group
// is gone: its next record goes the full way.
struct NoteSlot {
    uint32_t Group = UINT32_MAX;
    RunPlanFileNote Note;
};

// The records in blocks of a fixed count, so that a long run grows without
// a copy and a record is found with a shift and a mask.
constexpr uint32_t RecordShift = 13;
constexpr uint32_t RecordsPerBlock = uint32_t{1} << RecordShift;

// A group one of whose records went into its file (or was found there).
constexpr uint32_t FoundBit = uint32_t{1} << 31;

struct PlanState {
    std::vector<std::unique_ptr<PlannedRecord[]>> Records;
    uint32_t RecordCount = 0;
    std::vector<std::unique_ptr<Group[]>> Groups;
    uint32_t GroupCount = 0;
    uint32_t GroupsFound = 0;
    std::unique_ptr<NoteSlot[]> Notes;  // made at the first note
    uint32_t NoteSlots = 0;
    TextBlocks<16> Names;  // the groups' folded names, one after another, each in whole words
    TextBlocks<20> Texts;  // the records' bytes as they will be written, each after its length
    std::string Folded;  // the name looked for, folded
    // Open addressing over Groups by folded name: group + 1, 0 for none.
    // A plain table of numbers, so that a group costs no heap object.
    std::vector<uint32_t> Slots;
};
PlanState Plan;

PlannedRecord& RecordAt(uint32_t n) { return Plan.Records[n >> RecordShift][n & (RecordsPerBlock - 1)]; }
Group& GroupAt(uint32_t g) { return Plan.Groups[g >> GroupShift][g & (GroupsPerBlock - 1)]; }

constexpr uint64_t Ones = 0x0101010101010101u;

// Eight bytes with their ASCII lower-case letters raised, as DosFold does
// one: a byte below 0x80 from 'a' to 'z' loses 0x20.
uint64_t FoldWord(uint64_t x) {
    uint64_t low7 = x & (Ones * 0x7F);
    uint64_t fromA = low7 + Ones * (0x80 - 'a');      // top bit: at least 'a'
    uint64_t pastZ = low7 + Ones * (0x80 - 'z' - 1);  // top bit: past 'z'
    uint64_t lower = fromA & ~pastZ & ~x & (Ones * 0x80);
    return x - (lower >> 2);
}

// The name folded into Plan.Folded eight bytes at a time, its last word
// filled up with zeros.
void FoldName(std::string_view name) {
    size_t n = name.size();
    // Room for a whole word at the end.
    if (Plan.Folded.size() < n + 8) Plan.Folded.resize(n + 8);
    char* out = Plan.Folded.data();
    size_t at = 0;
    for (; at + 8 <= n; at += 8) {
        uint64_t w;
        memcpy(&w, name.data() + at, 8);
        w = FoldWord(w);
        memcpy(out + at, &w, 8);
    }
    uint64_t w = FoldWord(LoadShort(name.data() + at, n - at));
    memcpy(out + at, &w, 8);
}

// The words a folded name of n bytes is kept in: its last one, partly
// zeros, holds its end.
size_t NameWords(size_t n) { return n / 8 + 1; }

// A group's name that ends in ".STK" (any case), as nearly all do, is kept
// without it: a word less for most names. Its length has StkBit then.
constexpr uint32_t StkBit = uint32_t{1} << 31;
constexpr uint32_t StkHash = 0x5BD1E995u;

uint32_t StemLength(uint32_t length) { return length & ~StkBit; }

// A group's hash: of its folded stem, told apart by whether a ".STK" went.
uint32_t GroupHash(const char* folded, uint32_t code) {
    return TextHash(std::string_view(folded, StemLength(code))) ^ ((code & StkBit) ? StkHash : 0);
}

// The name as its group keeps it: without a last ".STK", and its length
// code (the stem's length, with StkBit when it had one).
std::string_view Stem(std::string_view name, uint32_t& code) {
    size_t n = name.size();
    bool stk = n >= 4 && name[n - 4] == '.' && DosFold(name[n - 3]) == 'S' && DosFold(name[n - 2]) == 'T' &&
               DosFold(name[n - 1]) == 'K';
    if (stk) name.remove_suffix(4);
    code = (uint32_t)name.size() | (stk ? StkBit : 0);
    return name;
}

// The group holds the stem folded into Plan.Folded (length code as Stem gives it).
bool SameFolded(const Group& g, uint32_t code) {
    if (g.Length != code) return false;
    const char* stored = Plan.Names.At(g.NameAt);
    const char* folded = Plan.Folded.data();
    for (size_t at = 0, end = NameWords(StemLength(code)) * 8; at < end; at += 8) {
        uint64_t a, b;
        memcpy(&a, stored + at, 8);
        memcpy(&b, folded + at, 8);
        if (a != b) return false;
    }
    return true;
}

void PutGroup(uint32_t group, uint32_t hash) {
    size_t mask = Plan.Slots.size() - 1;
    size_t i = hash & mask;
    while (Plan.Slots[i] != 0) i = (i + 1) & mask;
    Plan.Slots[i] = group + 1;
}

// The group of the file name (any letter case), made when new.
uint32_t GroupOf(std::string_view name) {
    uint32_t code = 0;
    const std::string_view stem = Stem(name, code);
    FoldName(stem);
    uint32_t hash = GroupHash(Plan.Folded.data(), code);
    if (!Plan.Slots.empty()) {
        size_t mask = Plan.Slots.size() - 1;
        for (size_t i = hash & mask; Plan.Slots[i] != 0; i = (i + 1) & mask)
            if (SameFolded(GroupAt(Plan.Slots[i] - 1), code)) return Plan.Slots[i] - 1;
    }
    // Filled to at most 70 %: short probes, a few bytes a group.
    if ((Plan.GroupCount + 1) * 10 > Plan.Slots.size() * 7) {
        Plan.Slots.assign(Plan.Slots.empty() ? 256 : Plan.Slots.size() * 2, 0);
        // A group that matches none may sit anywhere.
        for (uint32_t g = 0; g < Plan.GroupCount; ++g) {
            const Group& x = GroupAt(g);
            PutGroup(g, x.Length == UINT32_MAX ? 0 : GroupHash(Plan.Names.At(x.NameAt), x.Length));
        }
    }
    uint32_t group = Plan.GroupCount;
    if ((group & (GroupsPerBlock - 1)) == 0) Plan.Groups.emplace_back(new Group[GroupsPerBlock]);
    Group& g = GroupAt(group);
    // A name with a NUL in it is no file's: it matches none.
    g.Length = name.find('\0') == std::string_view::npos ? code : UINT32_MAX;
    g.NameAt = Plan.Names.Put(Plan.Folded.data(), NameWords(stem.size()) * 8);
    ++Plan.GroupCount;
    PutGroup(group, hash);
    return group;
}

// A length below LongText in one byte before the bytes; any other as
// LongText and its eight bytes.
constexpr unsigned char LongText = 0xFF;

uint64_t PutText(std::string_view text) {
    const bool longText = text.size() >= LongText;
    const size_t lengthBytes = longText ? 1 + sizeof(uint64_t) : 1;
    uint64_t at = 0;
    char* room = Plan.Texts.Room(lengthBytes + text.size(), at);
    room[0] = (char)(longText ? LongText : text.size());
    if (longText) {
        uint64_t n = text.size();
        memcpy(room + 1, &n, sizeof n);
    }
    if (!text.empty()) memcpy(room + lengthBytes, text.data(), text.size());
    return at;
}

std::string_view TextAt(uint64_t at) {
    const char* p = Plan.Texts.At(at);
    if ((unsigned char)p[0] != LongText) return std::string_view(p + 1, (unsigned char)p[0]);
    uint64_t n;
    memcpy(&n, p + 1, sizeof n);
    return std::string_view(p + 1 + sizeof n, n);
}

}  // namespace

// What the run knows of its files' ends holds texts of the plan's records:
// it goes with them.
void RunPlanClear() {
    FileEndForget();
    Plan = PlanState{};
}

uint32_t RunPlanAdd(const std::string& dosPath, const std::string& record) {
    std::string dir, name;
    DosSplitLast(dosPath, dir, name);
    return RunPlanAddNamed(name, record);
}

uint32_t RunPlanAddNamed(std::string_view name, std::string_view record) {
    uint32_t n = Plan.RecordCount;
    if ((n & (RecordsPerBlock - 1)) == 0) Plan.Records.emplace_back(new PlannedRecord[RecordsPerBlock]);
    PlannedRecord& r = RecordAt(n);
    r.At = PutText(record);
    r.Group = GroupOf(name);
    Group& g = GroupAt(r.Group);
    r.Next = g.First;  // UINT32_MAX becomes NoRecord
    g.First = n;
    ++g.Left;
    ++Plan.RecordCount;
    return n;
}

std::string_view RunPlanRecord(uint32_t n) { return TextAt(RecordAt(n).At); }

void RunPlanPending(uint32_t n, FileEndCounts& held) {
    const PlannedRecord& r = RecordAt(n);
    FileEndCountsReserve(held, GroupAt(r.Group).Left & ~FoundBit);
    for (uint32_t i = GroupAt(r.Group).First & NoRecord; i != NoRecord; i = RecordAt(i).Next) {
        const PlannedRecord& p = RecordAt(i);
        if (p.Done) continue;
        // A file's lines are compared without their line ends.
        std::string_view text = TextAt(p.At);
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        FileEndCountsAdd(held, text);
    }
}

RunPlanFileNote& RunPlanNote(uint32_t n) {
    const PlannedRecord& r = RecordAt(n);
    if (!Plan.Notes) {
        Plan.NoteSlots = RunPlanSlots();
        Plan.Notes.reset(new NoteSlot[Plan.NoteSlots]);
    }
    NoteSlot& slot = Plan.Notes[r.Group & (Plan.NoteSlots - 1)];
    if (slot.Group != r.Group) {
        slot.Group = r.Group;
        slot.Note.Forgets = UINT64_MAX;  // another group's: holds nothing for this one
    }
    return slot.Note;
}

// Only a note written takes its slot: a run whose files take a record each
// makes no notes.
const RunPlanFileNote& RunPlanNoteOf(uint32_t n) {
    static const RunPlanFileNote None;
    const PlannedRecord& r = RecordAt(n);
    if (!Plan.Notes) return None;
    const NoteSlot& slot = Plan.Notes[r.Group & (Plan.NoteSlots - 1)];
    return slot.Group == r.Group ? slot.Note : None;
}

std::string_view RunPlanFoldedName(uint32_t n) {
    const Group& g = GroupAt(RecordAt(n).Group);
    if (g.Length == UINT32_MAX) return {};
    return std::string_view(Plan.Names.At(g.NameAt), StemLength(g.Length));
}

uint32_t RunPlanSlots() {
    uint32_t slots = 64;
    while (slots < Plan.GroupCount && slots < 8192) slots *= 2;
    return slots;
}

uint32_t RunPlanGroup(uint32_t n) { return RecordAt(n).Group; }

bool RunPlanDone(uint32_t n) {
    PlannedRecord& r = RecordAt(n);
    if (r.Done) return false;
    r.Done = true;
    return (--GroupAt(r.Group).Left & ~FoundBit) == 0;
}

void RunPlanFileFound(uint32_t n) {
    Group& g = GroupAt(RecordAt(n).Group);
    if (g.Left & FoundBit) return;
    g.Left |= FoundBit;
    ++Plan.GroupsFound;
}

bool RunPlanAllFilesFound() { return Plan.GroupsFound == Plan.GroupCount; }

uint32_t RunPlanSize() { return Plan.RecordCount; }
