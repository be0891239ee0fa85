#include "check/stkcheck.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/calendar.h"
#include "base/texthash.h"
#include "store/fileend.h"

namespace {

constexpr size_t BufferSize = 65536;
constexpr char EndMark = 26;  // Ctrl+Z

enum LineEnd { EndNone, EndCrLf, EndLf, EndCr };

// Where the bytes come from: a file, or bytes in memory.
struct Source {
    int Fd = -1;
    std::string_view Mem;
    size_t MemAt = 0;
};

// Lines of a source, each viewed in the buffer where it lies whole there.
struct LineReader {
    Source& From;
    std::unique_ptr<char[]> Buf;
    size_t Pos = 0, Len = 0;
    off_t Read = 0;
    int Error = 0;
    std::string Spill;

    explicit LineReader(Source& from) : From(from), Buf(new char[BufferSize]) {}

    bool Fill() {
        Pos = Len = 0;
        if (From.Fd < 0) {
            size_t n = std::min(BufferSize, From.Mem.size() - From.MemAt);
            memcpy(Buf.get(), From.Mem.data() + From.MemAt, n);
            From.MemAt += n;
            Len = n;
        } else {
            ssize_t n;
            do n = read(From.Fd, Buf.get(), BufferSize);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                Error = errno;
                return false;
            }
            Len = (size_t)n;
        }
        Read += (off_t)Len;
        return Len > 0;
    }

    bool Next(std::string_view& line, LineEnd& end) {
        bool spilling = false;
        Spill.clear();
        auto give = [&](const char* p, size_t k, LineEnd e) {
            if (spilling) {
                Spill.append(p, k);
                line = Spill;
            } else {
                line = std::string_view(p, k);
            }
            end = e;
        };
        for (;;) {
            if (Pos == Len && (Error != 0 || !Fill())) {
                if (spilling && Error == 0) {
                    line = Spill;
                    end = EndNone;
                    return true;
                }
                return false;
            }
            const char* p = Buf.get() + Pos;
            size_t n = Len - Pos;
            const char* nl = (const char*)memchr(p, '\n', n);
            size_t scan = nl != nullptr ? (size_t)(nl - p) : n;
            const char* cr = (const char*)memchr(p, '\r', scan);
            if (cr != nullptr) {
                size_t k = cr - p;
                if (k + 1 < n) {
                    bool lf = p[k + 1] == '\n';
                    give(p, k, lf ? EndCrLf : EndCr);
                    Pos += k + (lf ? 2 : 1);
                    return true;
                }
                // A CR that ends the buffer: the next byte tells its kind.
                Spill.append(p, k);
                Pos = Len;
                line = Spill;
                if (!Fill()) {
                    end = EndCr;
                    return Error == 0;
                }
                end = Buf[0] == '\n' ? EndCrLf : EndCr;
                Pos = end == EndCrLf ? 1 : 0;
                return true;
            }
            if (nl != nullptr) {
                give(p, scan, EndLf);
                Pos += scan + 1;
                return true;
            }
            Spill.append(p, n);
            spilling = true;
            Pos = Len;
        }
    }
};

// Where the mended bytes go, through a buffer of its own.
struct Sink {
    int Fd = -1;
    std::string* Str = nullptr;
    std::string Buf;
    int Error = 0;
    bool On() const { return Fd >= 0 || Str != nullptr; }
    void Flush() {
        if (Str != nullptr) {
            Str->append(Buf);
        } else if (Fd >= 0) {
            size_t at = 0;
            while (at < Buf.size() && Error == 0) {
                ssize_t n = write(Fd, Buf.data() + at, Buf.size() - at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) Error = n < 0 ? errno : EIO;
                else at += (size_t)n;
            }
        }
        Buf.clear();
    }
    void Put(std::string_view text) {
        Buf.append(text);
        if (Buf.size() >= BufferSize) Flush();
    }
};

// Ten bytes of two dates: equal, and in byte order (as YYYY-MM-DD sorts).
inline bool SameDate(const char* a, const char* b) {
    uint64_t x, y;
    uint16_t u, v;
    memcpy(&x, a, 8), memcpy(&y, b, 8), memcpy(&u, a + 8, 2), memcpy(&v, b + 8, 2);
    return x == y && u == v;
}
inline bool DateBefore(const char* a, const char* b) {
    uint64_t x, y;
    memcpy(&x, a, 8), memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
    return (unsigned char)a[8] != (unsigned char)b[8] ? (unsigned char)a[8] < (unsigned char)b[8]
                                                      : (unsigned char)a[9] < (unsigned char)b[9];
}

// The distinct records of the file being read, and the first of each date.
struct Seen {
    struct Entry {
        uint32_t At, Len, Hash;
        long Line;
    };
    std::string Arena;
    std::vector<Entry> Entries;
    std::vector<uint32_t> Slots, DateSlots;  // entry + 1, 0 empty; a power of two long

    std::string_view Text(const Entry& e) const { return std::string_view(Arena.data() + e.At, e.Len); }
    static std::string_view DateOf(std::string_view record) { return record.substr(1, 10); }

    void Start() {
        // A large file's table goes, so that the next files cost no more.
        if (Arena.capacity() > (1u << 20)) std::string().swap(Arena);
        if (Entries.capacity() > 16384) std::vector<Entry>().swap(Entries);
        Arena.clear();
        Entries.clear();
        Slots.assign(256, 0);
        DateSlots.assign(256, 0);
    }
    void Grow() {
        size_t size = Slots.size() * 2;
        Slots.assign(size, 0);
        DateSlots.assign(size, 0);
        for (size_t i = 0; i < Entries.size(); ++i) {
            Place(Slots, Entries[i].Hash, (uint32_t)i);
            uint32_t dh = TextHash(DateOf(Text(Entries[i])));
            if (FindDate(DateOf(Text(Entries[i])), dh) == nullptr) Place(DateSlots, dh, (uint32_t)i);
        }
    }
    static void Place(std::vector<uint32_t>& slots, uint32_t hash, uint32_t entry) {
        size_t mask = slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask)
            if (slots[at] == 0) {
                slots[at] = entry + 1;
                return;
            }
    }
    const Entry* FindText(std::string_view text, uint32_t hash) const {
        size_t mask = Slots.size() - 1;
        for (size_t at = hash & mask; Slots[at] != 0; at = (at + 1) & mask) {
            const Entry& e = Entries[Slots[at] - 1];
            if (e.Hash == hash && Text(e) == text) return &e;
        }
        return nullptr;
    }
    const Entry* FindDate(std::string_view date, uint32_t hash) const {
        size_t mask = DateSlots.size() - 1;
        for (size_t at = hash & mask; DateSlots[at] != 0; at = (at + 1) & mask) {
            const Entry& e = Entries[DateSlots[at] - 1];
            if (SameDate(Arena.data() + e.At + 1, date.data())) return &e;
        }
        return nullptr;
    }
    // Adds a record not yet seen; the first of its date, or nullptr.
    const Entry* Add(std::string_view text, uint32_t hash, long line) {
        if ((Entries.size() + 1) * 2 > Slots.size()) Grow();
        std::string_view date = DateOf(text);
        uint32_t dh = TextHash(date);
        const Entry* first = FindDate(date, dh);
        size_t firstIndex = first != nullptr ? (size_t)(first - Entries.data()) : SIZE_MAX;
        uint32_t index = (uint32_t)Entries.size();
        Entries.push_back(Entry{(uint32_t)Arena.size(), (uint32_t)text.size(), hash, line});
        Arena.append(text);
        Place(Slots, hash, index);
        if (firstIndex == SIZE_MAX) {
            Place(DateSlots, dh, index);
            return nullptr;
        }
        return &Entries[firstIndex];
    }
};

Seen Records;

// A unit of a file put in date order: a record and the lines that follow it.
struct Unit {
    std::string Key;  // the record's date; "" for the lines before any record
    std::string Bytes;
};

bool WholeRecord(std::string_view t) { return t.size() < DosRecordMax && FileEndWholeRecord(t.data(), t.size()); }

// Splits a line that is no record into the line it starts with and the
// records glued after it, one after the other to its end, starting as early
// as they can. False, pieces empty, when no record is glued there.
bool GlueSplit(std::string_view clean, std::vector<size_t>& starts, std::vector<size_t>& next,
               std::vector<std::string_view>& pieces) {
    const char* s = clean.data();
    size_t n = clean.size();
    pieces.clear();
    starts.clear();
    for (size_t p = 1; p + RecordHeadLength < n; ++p)
        if (s[p] == '"' && StartsAsRecord(clean.substr(p))) starts.push_back(p);
    if (starts.empty()) return false;
    // next[i]: where the record from starts[i] ends, when records run from
    // there to the end (n for the last); 0 when they do not.
    next.assign(starts.size(), 0);
    for (size_t i = starts.size(); i-- > 0;) {
        size_t p = starts[i];
        if (WholeRecord(clean.substr(p))) {
            next[i] = n;
            continue;
        }
        for (size_t j = i + 1; j < starts.size() && starts[j] - p < DosRecordMax; ++j)
            if (next[j] != 0 && WholeRecord(clean.substr(p, starts[j] - p))) {
                next[i] = starts[j];
                break;
            }
    }
    size_t i = 0;
    while (i < starts.size() && next[i] == 0) ++i;
    if (i == starts.size()) return false;
    pieces.push_back(clean.substr(0, starts[i]));
    for (;;) {
        size_t from = starts[i], to = next[i];
        pieces.push_back(clean.substr(from, to - from));
        if (to == n) break;
        while (starts[i] != to) ++i;
    }
    return true;
}

struct Pass {
    const CheckSettings& S;
    CheckResult& R;
    CheckReportFn Report;
    void* Context;
    Sink& Out;
    const CheckResult* SeenBefore;
    Pass(const CheckSettings& s, CheckResult& r, CheckReportFn report, void* context, Sink& out,
         const CheckResult* seen)
        : S(s), R(r), Report(report), Context(context), Out(out), SeenBefore(seen) {}
    long Line = 0;
    char LastDate[10] = {};
    bool HaveLast = false;
    long MarkFirst = 0, MarkLines = 0;  // lines with a Ctrl+Z not yet followed by a record
    long LfFirst = 0, CrFirst = 0;
    std::string Clean;
    std::vector<std::string_view> Pieces;
    std::vector<size_t> Starts, Next;
    std::vector<Unit> Units;

    void Tell(CheckFinding f) {
        if (Report != nullptr) Report(Context, f);
    }
    // A finding of the current line about a record's date, counted and told.
    void TellDate(CheckKind kind, std::string_view date, long other = 0, std::string_view before = {}) {
        ++R.Count[kind];
        CheckFinding f;
        f.Kind = kind;
        f.Line = Line;
        f.Other = other;
        f.Text = date;
        f.Before = before;
        Tell(f);
    }
    void Put(std::string_view text, bool record, std::string_view date) {
        if (!Out.On()) return;
        if (!S.Sort) {
            Out.Put(text);
            Out.Put("\r\n");
            return;
        }
        long day;
        bool real = record && DayOfDate(std::string(date), day);
        if (Units.empty() || real) Units.push_back(Unit{real ? std::string(date) : std::string(), {}});
        Units.back().Bytes.append(text).append("\r\n");
    }

    // One record piece of the current line; false when the mend drops it.
    bool RecordPiece(std::string_view text) {
        ++R.Records;
        uint32_t hash = TextHash(text);
        if (const Seen::Entry* e = Records.FindText(text, hash)) {
            TellDate(CheckRepeat, Seen::DateOf(text), e->Line);
            return false;
        }
        std::string_view date = Seen::DateOf(text);
        if (const Seen::Entry* first = Records.Add(text, hash, Line)) TellDate(CheckConflict, date, first->Line);
        long day;
        if (!DayOfDate(std::string(date), day)) {
            TellDate(CheckUnreal, date);
            return true;
        }
        if (S.Today.size() == 10 && DateBefore(S.Today.data(), date.data())) TellDate(CheckFuture, date);
        if (HaveLast && DateBefore(date.data(), LastDate)) TellDate(CheckOrder, date, 0, std::string_view(LastDate, 10));
        memcpy(LastDate, date.data(), 10);
        HaveLast = true;
        return true;
    }

    void OneLine(std::string_view raw, LineEnd end, off_t size, bool marked, bool afterLf) {
        ++Line;
        ++R.Lines;
        std::string_view clean = raw;
        bool marks = memchr(raw.data(), EndMark, raw.size()) != nullptr;
        if (marks) {
            Clean.assign(raw);
            Clean.erase(std::remove(Clean.begin(), Clean.end(), EndMark), Clean.end());
            clean = Clean;
        }
        bool whole = WholeRecord(clean);
        bool glued = !whole && GlueSplit(clean, Starts, Next, Pieces);
        if (glued) {
            ++R.Count[CheckGlued];
            CheckFinding f;
            f.Kind = CheckGlued;
            f.Line = Line;
            f.Count = (long)Pieces.size() - (WholeRecord(Pieces[0]) ? 0 : 1);
            Tell(f);
        }
        bool holdsRecord = glued || whole;

        // A last line without its line end: what it reads as.
        bool torn = false;
        if (end == EndNone) {
            CheckFinding f;
            f.Line = Line;
            bool atPage = !marked && size % FileEndPage == 0;
            if (glued) {
                f.Tail = CheckTailGlued;
            } else if (holdsRecord) {
                f.Tail = atPage && !marks ? CheckTailDoubtful : CheckTailRecord;
            } else if (atPage && afterLf && !marks && raw.size() < DosRecordMax &&
                       FileEndRecordStart(raw.data(), raw.size())) {
                f.Tail = CheckTailTorn;
                torn = true;
            } else {
                f.Tail = CheckTailNote;
            }
            f.Kind = torn ? CheckTorn : CheckNoLineEnd;
            ++R.Count[f.Kind];
            Tell(f);
        }

        // A Ctrl+Z hides from a DOS program whatever follows it: a record, a
        // person's text on a later line, or text after it on its own line.
        // Marks with nothing after them but line ends are the end mark.
        bool textAfterOwnMark =
            marks && raw.find_first_not_of(EndMark, raw.find(EndMark)) != std::string_view::npos;
        bool hiddenByEarlier = MarkLines > 0 && !clean.empty();
        if (marks) {
            if (MarkLines == 0) MarkFirst = Line;
            ++MarkLines;
        }
        if (holdsRecord) R.LastRecordLine = Line;
        if (holdsRecord || hiddenByEarlier || textAfterOwnMark) {
            if (MarkLines > 0) {
                R.LastHiddenLine = Line;
                R.Count[CheckCtrlZ] += MarkLines;
                CheckFinding f;
                f.Kind = CheckCtrlZ;
                f.Line = MarkFirst;
                f.Count = MarkLines;
                Tell(f);
                MarkLines = 0;
            }
        }
        if (end == EndLf) {
            if (R.Count[CheckLfOnly]++ == 0) LfFirst = Line;
        } else if (end == EndCr) {
            if (R.Count[CheckCrOnly]++ == 0) CrFirst = Line;
        }

        // The line as the mend writes it.
        if (holdsRecord) {
            if (!glued) {
                Pieces.clear();
                Pieces.push_back(clean);
            }
            for (std::string_view piece : Pieces) {
                bool record = glued ? WholeRecord(piece) : true;
                if (!record) {
                    ++R.Notes;
                    Put(piece, false, {});
                } else if (RecordPiece(piece)) {
                    Put(piece, true, Seen::DateOf(piece));
                }
            }
            return;
        }
        if (!torn) ++R.Notes;
        if (!Out.On()) return;
        if (torn && S.MayCut) return;  // cut, as a run cuts it
        // Sorted, a line may go before records: no mark of it may hide them.
        bool before = S.Sort || (SeenBefore != nullptr && Line <= std::max(SeenBefore->LastRecordLine,
                                                                             SeenBefore->LastHiddenLine));
        std::string_view text = before ? clean : raw;
        if (torn) {
            // Left as it is, without a line end: it may be another run's record.
            if (S.Sort) Units.push_back(Unit{"\x7f", std::string(text)});
            else Out.Put(text);
            return;
        }
        Put(text, false, {});
    }
    void Finish() {
        // Line ends are told once per file: the first such line and their count.
        for (auto [kind, first] : {std::pair{CheckLfOnly, LfFirst}, std::pair{CheckCrOnly, CrFirst}}) {
            if (first == 0) continue;
            CheckFinding f;
            f.Kind = kind;
            f.Line = first;
            f.Count = R.Count[kind];
            Tell(f);
        }
        if (S.Sort && Out.On()) {
            std::stable_sort(Units.begin(), Units.end(), [](const Unit& a, const Unit& b) { return a.Key < b.Key; });
            for (const Unit& u : Units) Out.Put(u.Bytes);
        }
    }
};

}  // namespace

bool CheckNeedsMend(const CheckResult& r, const CheckSettings& s) {
    for (CheckKind k : {CheckNoLineEnd, CheckGlued, CheckRepeat, CheckCtrlZ, CheckLfOnly, CheckCrOnly, CheckBom})
        if (r.Count[k] > 0) return true;
    return (s.Sort && r.Count[CheckOrder] > 0) || (s.MayCut && r.Count[CheckTorn] > 0);
}

bool CheckLeavesSome(const CheckResult& r, const CheckSettings& s) {
    for (CheckKind k : {CheckConflict, CheckFuture, CheckUnreal})
        if (r.Count[k] > 0) return true;
    return (!s.Sort && r.Count[CheckOrder] > 0) || (!s.MayCut && r.Count[CheckTorn] > 0);
}

// The byte-order marks a file starts with, with any Ctrl+Z among them (a
// mark written twice by an editor, a Ctrl+Z that the mend would remove and
// so join one): how many bytes, 0 for none.
static size_t BomLength(std::string_view t) {
    static const char Bom[3] = {'\xEF', '\xBB', '\xBF'};
    size_t at = 0, end = 0;
    for (;;) {
        size_t k = 0;
        while (at < t.size() && k < 3 && (t[at] == EndMark || t[at] == Bom[k])) k += t[at++] != EndMark;
        if (k < 3) return end;
        end = at;
    }
}

static bool RunPass(Source& src, const CheckSettings& s, CheckResult& r, CheckReportFn report, void* context,
                    Sink& out, const CheckResult* seen) {
    r = CheckResult{};
    Records.Start();
    LineReader in(src);
    Pass pass(s, r, report, context, out, seen);
    std::string_view line;
    LineEnd end;
    bool afterLf = true;  // the line starts after a LF, or at the file's start
    bool first = true;
    bool endMark = false;
    while (in.Next(line, end)) {
        if (first) {
            first = false;
            if (size_t bom = BomLength(line); bom > 0) {
                line.remove_prefix(bom);
                r.Count[CheckBom] = 1;
                CheckFinding f;
                f.Kind = CheckBom;
                f.Line = 1;
                if (report != nullptr) report(context, f);
                afterLf = false;
            }
        }
        // Only the last line lacks a line end; it may end in the DOS end mark.
        if (end == EndNone && !line.empty() && line.back() == EndMark) {
            line.remove_suffix(1);
            endMark = true;
        }
        // Nothing after the last line end but a mark or a byte-order mark: no line.
        if (!(line.empty() && end == EndNone)) pass.OneLine(line, end, in.Read, endMark, afterLf);
        afterLf = end == EndLf || end == EndCrLf;
    }
    pass.Finish();
    if (endMark) out.Put(std::string_view(&EndMark, 1));
    r.Size = in.Read;
    if (out.On()) out.Flush();
    r.Error = in.Error != 0 ? in.Error : out.Error;
    return r.Error == 0;
}

bool CheckStkFile(int fd, const CheckSettings& s, CheckResult& r, CheckReportFn report, void* context, int out,
                  const CheckResult* seen) {
    Source src;
    src.Fd = fd;
    Sink sink;
    sink.Fd = out;
    return RunPass(src, s, r, report, context, sink, seen);
}

CheckResult CheckStkBytes(std::string_view bytes, const CheckSettings& s, std::string* mended, CheckReportFn report,
                          void* context) {
    CheckResult r;
    Source src;
    src.Mem = bytes;
    Sink none;
    RunPass(src, s, r, report, context, none, nullptr);
    if (mended != nullptr) {
        mended->clear();
        CheckResult look = r;
        Source again;
        again.Mem = bytes;
        Sink sink;
        sink.Str = mended;
        RunPass(again, s, r, nullptr, nullptr, sink, &look);
    }
    return r;
}
