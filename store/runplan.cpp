#include "store/runplan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/dosfold.h"
#include "dos/dospath.h"

namespace {

struct PlannedRecord {
    uint32_t At = 0;  // in Texts, as TextAt counts
    uint32_t Length : 31;
    uint32_t Done : 1;
    uint32_t Group = 0;
    uint32_t Next = UINT32_MAX;  // the group's record before
    PlannedRecord() : Length(0), Done(0) {}
};

// The records' texts in blocks of a mebibyte, one after another, so that a
// long run never copies what it holds into a buffer twice as large (both
// would be held at once). A record does not cross a block's end; one longer
// than a block has a block of its own, as many units long.
constexpr uint32_t BlockShift = 20;
constexpr size_t BlockBytes = size_t{1} << BlockShift;

struct Group {
    uint32_t First = UINT32_MAX;  // its latest record, which links to the one before
    uint32_t Left = 0;  // records without their append yet
    uint32_t NameAt = 0;  // its folded name in Names, NUL-ended
    RunPlanFileNote Note;
};

// The records in blocks of a fixed count, so that a long run grows without
// a copy and a record is found with a shift and a mask.
constexpr uint32_t RecordShift = 13;
constexpr uint32_t RecordsPerBlock = uint32_t{1} << RecordShift;

struct PlanState {
    std::vector<std::unique_ptr<char[]>> Texts;  // by unit of BlockBytes; null inside a long record's block
    size_t TextUnit = 0, TextUsed = 0, TextCap = 0;  // the last block: its unit, bytes used, size
    std::vector<std::unique_ptr<PlannedRecord[]>> Records;
    uint32_t RecordCount = 0;
    std::vector<Group> Groups;
    std::string Names;  // the groups' folded names, each NUL-ended
    // Open addressing over Groups by folded name: group + 1, 0 for none.
    // A plain table of numbers, so that a group costs no heap object.
    std::vector<uint32_t> Slots;
};
PlanState Plan;

PlannedRecord& RecordAt(uint32_t n) { return Plan.Records[n >> RecordShift][n & (RecordsPerBlock - 1)]; }

uint32_t FoldHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ (unsigned char)DosFold(c)) * 16777619u;
    return h;
}

bool SameFolded(const Group& g, std::string_view name) {
    const char* stored = Plan.Names.data() + g.NameAt;
    // A stored name ends at its NUL: a name with a NUL in it matches none.
    for (char c : name) {
        if (*stored == '\0' || *stored != DosFold(c)) return false;
        ++stored;
    }
    return *stored == '\0';
}

void PutGroup(uint32_t group, uint32_t hash) {
    size_t mask = Plan.Slots.size() - 1;
    size_t i = hash & mask;
    while (Plan.Slots[i] != 0) i = (i + 1) & mask;
    Plan.Slots[i] = group + 1;
}

// The group of the file name (any letter case), made when new.
uint32_t GroupOf(std::string_view name) {
    uint32_t hash = FoldHash(name);
    if (!Plan.Slots.empty()) {
        size_t mask = Plan.Slots.size() - 1;
        for (size_t i = hash & mask; Plan.Slots[i] != 0; i = (i + 1) & mask)
            if (SameFolded(Plan.Groups[Plan.Slots[i] - 1], name)) return Plan.Slots[i] - 1;
    }
    // Filled to at most 70 %: short probes, a few bytes a group.
    if ((Plan.Groups.size() + 1) * 10 > Plan.Slots.size() * 7) {
        Plan.Slots.assign(Plan.Slots.empty() ? 256 : Plan.Slots.size() * 2, 0);
        for (uint32_t g = 0; g < Plan.Groups.size(); ++g)
            PutGroup(g, FoldHash(Plan.Names.c_str() + Plan.Groups[g].NameAt));
    }
    uint32_t group = (uint32_t)Plan.Groups.size();
    Group g;
    g.NameAt = (uint32_t)Plan.Names.size();
    for (char c : name) Plan.Names.push_back(DosFold(c));
    Plan.Names.push_back('\0');
    Plan.Groups.push_back(g);
    PutGroup(group, hash);
    return group;
}

// Stores text among the records' texts; returns where.
uint32_t PutText(std::string_view text) {
    size_t n = text.size();
    // Only a block of one unit takes more records after its first.
    if (Plan.Texts.empty() || Plan.TextCap != BlockBytes || Plan.TextUsed + n > BlockBytes) {
        size_t units = std::max<size_t>(1, (n + BlockBytes - 1) >> BlockShift);
        Plan.TextUnit = Plan.Texts.size();
        // Not zeroed: what a block does not use yet costs no memory.
        Plan.Texts.push_back(std::unique_ptr<char[]>(new char[units * BlockBytes]));
        for (size_t i = 1; i < units; ++i) Plan.Texts.emplace_back();
        Plan.TextUsed = 0;
        Plan.TextCap = units * BlockBytes;
    }
    if (n > 0) memcpy(Plan.Texts[Plan.TextUnit].get() + Plan.TextUsed, text.data(), n);
    uint32_t at = (uint32_t)((Plan.TextUnit << BlockShift) | Plan.TextUsed);
    Plan.TextUsed += n;
    return at;
}

}  // namespace

void RunPlanClear() { Plan = PlanState{}; }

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
    r.Length = (uint32_t)record.size();
    r.Group = GroupOf(name);
    Group& g = Plan.Groups[r.Group];
    r.Next = g.First;
    g.First = n;
    ++g.Left;
    ++Plan.RecordCount;
    return n;
}

std::string_view RunPlanRecord(uint32_t n) {
    const PlannedRecord& r = RecordAt(n);
    return std::string_view(Plan.Texts[r.At >> BlockShift].get() + (r.At & (BlockBytes - 1)), r.Length);
}

void RunPlanPending(uint32_t n, FileEndCounts& held) {
    const PlannedRecord& r = RecordAt(n);
    FileEndCountsReserve(held, Plan.Groups[r.Group].Left, r.Length);
    for (uint32_t i = Plan.Groups[r.Group].First; i != UINT32_MAX; i = RecordAt(i).Next) {
        if (RecordAt(i).Done) continue;
        std::string_view text = RunPlanRecord(i);
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        FileEndCountsAdd(held, text);
    }
}

RunPlanFileNote& RunPlanNote(uint32_t n) { return Plan.Groups[RecordAt(n).Group].Note; }

uint32_t RunPlanGroup(uint32_t n) { return RecordAt(n).Group; }

bool RunPlanDone(uint32_t n) {
    PlannedRecord& r = RecordAt(n);
    if (r.Done) return false;
    r.Done = true;
    return --Plan.Groups[r.Group].Left == 0;
}

uint32_t RunPlanSize() { return Plan.RecordCount; }
