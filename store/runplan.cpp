#include "store/runplan.h"

#include <unordered_map>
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
};

struct PlanState {
    std::string Texts;  // every record, one after another
    std::vector<PlannedRecord> Records;
    std::vector<Group> Groups;
    std::unordered_map<std::string, uint32_t> GroupOf;  // folded file name -> group
};
PlanState Plan;

}  // namespace

void RunPlanClear() { Plan = PlanState{}; }

uint32_t RunPlanAdd(const std::string& dosPath, const std::string& record) {
    static std::string dir, name;
    DosSplitLast(dosPath, dir, name);
    for (char& c : name) c = DosFold(c);
    auto [it, made] = Plan.GroupOf.try_emplace(name, (uint32_t)Plan.Groups.size());
    if (made) Plan.Groups.emplace_back();
    uint32_t n = (uint32_t)Plan.Records.size();
    PlannedRecord r;
    r.At = (uint32_t)Plan.Texts.size();
    r.Length = (uint32_t)record.size();
    r.Group = it->second;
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
        held.try_emplace(std::string(text), 0);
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
