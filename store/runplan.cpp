#include "store/runplan.h"

#include <vector>

#include "base/dosfold.h"
#include "dos/dospath.h"

namespace {

struct PlannedRecord {
    uint32_t At = 0;        // in Texts
    uint32_t Length = 0;
    uint32_t Group = 0;
    uint32_t Next = UINT32_MAX;  // the group's next record
    bool Done = false;
};

struct Group {
    uint32_t First = UINT32_MAX, Last = UINT32_MAX;
    uint32_t Left = 0;  // records without their append yet
    uint32_t NameAt = 0;  // its folded name in Names, NUL-ended
};

struct PlanState {
    std::string Texts;  // every record, one after another
    std::vector<PlannedRecord> Records;
    std::vector<Group> Groups;
    std::string Names;  // the groups' folded names, each NUL-ended
    // Open addressing over Groups by folded name: group + 1, 0 for none.
    // A plain table of numbers, so that a group costs no heap object.
    std::vector<uint32_t> Slots;
};
PlanState Plan;

uint32_t FoldHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ (unsigned char)DosFold(c)) * 16777619u;
    return h;
}

bool SameFolded(const Group& g, std::string_view name) {
    const char* stored = Plan.Names.data() + g.NameAt;
    for (char c : name)
        if (*stored++ != DosFold(c)) return false;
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
    // Filled to at most half: short probes.
    if ((Plan.Groups.size() + 1) * 2 > Plan.Slots.size()) {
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

}  // namespace

void RunPlanClear() { Plan = PlanState{}; }

uint32_t RunPlanAdd(const std::string& dosPath, const std::string& record) {
    std::string dir, name;
    DosSplitLast(dosPath, dir, name);
    return RunPlanAddNamed(name, record);
}

uint32_t RunPlanAddNamed(std::string_view name, std::string_view record) {
    uint32_t n = (uint32_t)Plan.Records.size();
    PlannedRecord r;
    r.At = (uint32_t)Plan.Texts.size();
    r.Length = (uint32_t)record.size();
    r.Group = GroupOf(name);
    Plan.Texts += record;
    Group& g = Plan.Groups[r.Group];
    if (g.Last == UINT32_MAX) {
        g.First = n;
    } else {
        Plan.Records[g.Last].Next = n;
    }
    g.Last = n;
    ++g.Left;
    Plan.Records.push_back(r);
    return n;
}

std::string_view RunPlanRecord(uint32_t n) {
    const PlannedRecord& r = Plan.Records[n];
    return std::string_view(Plan.Texts).substr(r.At, r.Length);
}

void RunPlanPending(uint32_t n, FileEndCounts& held) {
    for (uint32_t i = Plan.Groups[Plan.Records[n].Group].First; i != UINT32_MAX; i = Plan.Records[i].Next) {
        if (Plan.Records[i].Done) continue;
        std::string_view text = RunPlanRecord(i);
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        FileEndCountsAdd(held, text);
    }
}

bool RunPlanDone(uint32_t n) {
    PlannedRecord& r = Plan.Records[n];
    if (r.Done) return false;
    r.Done = true;
    Group& g = Plan.Groups[r.Group];
    // Walked past from the front, so that the next look sees only what is left.
    while (g.First != UINT32_MAX && Plan.Records[g.First].Done) g.First = Plan.Records[g.First].Next;
    return --g.Left == 0;
}

uint32_t RunPlanSize() { return (uint32_t)Plan.Records.size(); }
