// The mend of a price-history file of any bytes. It must add no line: each
// line of the mended file is a line of the old one, or one of the records
// glued on one, in the old order, its text kept (Ctrl+Z bytes aside, which
// the mend may remove); what goes is only a record the same as one kept
// before it, and a last line the cut rule allows (a start of a record at a
// page boundary). Every line ends with CR LF, and a look at the mended file
// finds nothing the mend changes. Sorted, the mend holds the same lines
// (Ctrl+Z aside) and no date out of order.
//
// Input: a mode byte (bit 0: sort; bit 1: the file padded at its start with
// a line of its own so that it ends at a page boundary), then the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/stkcheck.h"
#include "store/fileend.h"

namespace {

// The line of the promise broken, then the abort that libFuzzer keeps.
#define Require(ok) \
    do {                                                                   \
        if (!(ok)) {                                                       \
            std::fprintf(stderr, "fuzz_mend: broken at line %d\n", __LINE__); \
            std::abort();                                                  \
        }                                                                  \
    } while (false)

// Lines as a DOS reader takes them: CR LF, LF or CR ends one.
std::vector<std::string> Lines(const std::string& b, std::vector<int>* ends = nullptr) {
    std::vector<std::string> out;
    std::string cur;
    bool open = false;
    for (size_t i = 0; i < b.size(); ++i) {
        char c = b[i];
        if (c == '\r' || c == '\n') {
            int end = c == '\n' ? 1 : (i + 1 < b.size() && b[i + 1] == '\n' ? 2 : 3);
            if (end == 2) ++i;
            out.push_back(cur);
            if (ends) ends->push_back(end);
            cur.clear();
            open = false;
        } else {
            cur += c;
            open = true;
        }
    }
    if (open) {
        out.push_back(cur);
        if (ends) ends->push_back(0);
    }
    return out;
}

std::string NoMarks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\x1a'), s.end());
    return s;
}

bool Whole(const std::string& t) { return t.size() < DosRecordMax && FileEndWholeRecord(t.data(), t.size()); }

// Is t records one after the other (or nothing)?
bool Chain(std::string_view t) {
    std::vector<char> ok(t.size() + 1, 0);  // ok[i]: t from i on is records
    ok[t.size()] = 1;
    for (size_t i = t.size(); i-- > 0;)
        for (size_t j = i + 1; j <= t.size() && j - i < DosRecordMax && !ok[i]; ++j)
            ok[i] = ok[j] && Whole(std::string(t.substr(i, j - i)));
    return ok[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    std::string file((const char*)data + 1, size - 1);
    if ((mode & 2) && file.size() + 3 <= 4096) file = std::string(4096 - file.size() - 2, 'x') + "\r\n" + file;

    CheckSettings s;
    s.Today = "2026-06-01";
    s.Sort = false;
    std::string mended;
    CheckResult r = CheckStkBytes(file, s, &mended);
    (void)r;

    // What the old file holds, as lines without their ends or Ctrl+Z.
    std::string body = file;
    // Byte-order marks at the start, Ctrl+Z among them allowed.
    for (size_t at = 0, k = 0; at < body.size();) {
        char c = body[at];
        if (c == "\xEF\xBB\xBF"[k]) ++k;
        else if (c != '\x1a') break;
        ++at;
        if (k == 3) {
            body.erase(0, at);
            at = k = 0;
        }
    }
    bool mark = !body.empty() && body.back() == '\x1a';
    if (mark) body.pop_back();
    std::vector<std::string> old = Lines(body);
    bool atPage = !mark && file.size() % 4096 == 0;

    std::string newBody = mended;
    if (mark) {
        Require(!newBody.empty() && newBody.back() == '\x1a');
        newBody.pop_back();
    }
    std::vector<int> ends;
    std::vector<std::string> now = Lines(newBody, &ends);
    for (size_t i = 0; i < ends.size(); ++i) Require(ends[i] == 2);

    // Walk the old lines, each made of the new lines that come from it.
    std::vector<std::string> kept;  // records written so far
    size_t at = 0;
    for (size_t i = 0; i < old.size(); ++i) {
        std::string t = NoMarks(old[i]);
        if (t.empty()) {
            Require(at < now.size() && NoMarks(now[at]).empty());
            ++at;
            continue;
        }
        bool first = true;
        while (!t.empty()) {
            // Only a record kept before may go (looked for first: no new line
            // can be it, but a note can start as it does).
            bool skipped = false;
            for (const std::string& k : kept)
                if (t.compare(0, k.size(), k) == 0 && Chain(std::string_view(t).substr(k.size()))) {
                    t.erase(0, k.size());
                    skipped = true;
                    first = false;
                    break;
                }
            if (skipped) continue;
            std::string m = at < now.size() ? NoMarks(now[at]) : std::string();
            // A piece ends the old line or comes before a record glued to it.
            bool fits = !m.empty() && t.compare(0, m.size(), m) == 0 &&
                        Chain(std::string_view(t).substr(m.size()));
            if (fits && (first || Whole(m))) {
                if (Whole(m)) kept.push_back(m);
                t.erase(0, m.size());
                ++at;
                first = false;
                continue;
            }
            // The last line, cut where a run cuts it.
            bool torn = i + 1 == old.size() && first && atPage && old[i].find('\x1a') == std::string::npos &&
                        FileEndRecordStart(old[i].data(), old[i].size());
            Require(torn);
            t.clear();
        }
    }
    Require(at == now.size());

    // Nothing left for a second mend.
    CheckResult again = CheckStkBytes(mended, s, nullptr);
    Require(!CheckNeedsMend(again, s));

    if (mode & 1) {
        CheckSettings sorted = s;
        sorted.Sort = true;
        std::string bySort;
        CheckStkBytes(file, sorted, &bySort);
        std::vector<std::string> a = Lines(mended), b = Lines(bySort);
        for (std::string& t : a) t = NoMarks(t);
        for (std::string& t : b) t = NoMarks(t);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        Require(a == b);
        CheckResult sortedAgain = CheckStkBytes(bySort, sorted, nullptr);
        Require(!CheckNeedsMend(sortedAgain, sorted) && sortedAgain.Count[CheckOrder] == 0);
    }
    return 0;
}
