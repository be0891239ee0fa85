#include "store/fileend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <vector>

#include "base/texthash.h"

namespace {

// How much of a file's end ReadFileEndTail reads: more than any record.
constexpr size_t EndLook = 1024;

// The one buffer a file is read through at its first look.
constexpr size_t LookBuffer = 65536;

constexpr char EndMark = 26;  // Ctrl+Z

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The line ends before the pending Ctrl+Z of NoteMarks.
long PendingLine = 0;

bool MarkByte(char c) { return c == EndMark || c == '\r' || c == '\n'; }

// Where the end mark of s[0..n) starts: the first Ctrl+Z of the run of
// Ctrl+Z, CR and LF bytes it ends in; n when that run holds none.
size_t MarkStart(const char* s, size_t n) {
    size_t from = n;
    while (from > 0 && MarkByte(s[from - 1])) --from;
    const void* z = memchr(s + from, EndMark, n - from);
    return z == nullptr ? n : (size_t)(static_cast<const char*>(z) - s);
}

// The Ctrl+Z bytes of b[0..n), read at offset at after lines line ends:
// pending the first one with only mark bytes after it so far (-1 for
// none), hidden the line of the first one that other text follows.
void NoteMarks(const char* b, size_t n, off_t at, long lines, off_t& pending, long& hidden) {
    size_t i = 0;
    while (i < n) {
        if (pending >= 0) {
            while (i < n && MarkByte(b[i])) ++i;
            if (i == n) return;
            if (hidden == 0) hidden = PendingLine + 1;
            pending = -1;
        }
        const void* z = memchr(b + i, EndMark, n - i);
        if (z == nullptr) return;
        size_t zi = (size_t)(static_cast<const char*>(z) - b);
        pending = at + (off_t)zi;
        if (hidden == 0) PendingLine = lines + (long)std::count(b, b + zi, '\n');
        i = zi + 1;
    }
}

// s[at..end) is "%" and a value too wide for its field, or one that fits:
// blanks, an optional "-", the whole part's digits, then for a price "."
// and three decimals (a price whose whole part is 0 may have no digit
// there).
bool FieldOk(const char* s, size_t at, size_t end, bool price) {
    if (at >= end) return false;
    bool overflow = s[at] == '%';
    if (overflow) {
        ++at;
    } else {
        while (at < end && s[at] == ' ') ++at;
    }
    if (at < end && s[at] == '-') ++at;
    size_t digits = at;
    while (at < end && Digit(s[at])) ++at;
    digits = at - digits;
    if (!price) return at == end && digits > 0;
    if (end - at != 4 || s[at] != '.') return false;
    return Digit(s[at + 1]) && Digit(s[at + 2]) && Digit(s[at + 3]);
}

// The last field's start s[at..end) can be continued to a field of the
// record: a price of the given width (0: any width), or the volume, which
// then takes at least one more byte.
bool FieldStartOk(const char* s, size_t at, size_t end, bool price, size_t width) {
    size_t from = at;
    if (at < end && s[at] == '%') {
        ++at;
        width = 0;  // a value too wide has a width of its own
    } else {
        while (at < end && s[at] == ' ') ++at;
    }
    if (at < end && s[at] == '-') ++at;
    while (at < end && Digit(s[at])) ++at;
    if (!price) return at == end;  // one more digit makes it whole
    bool point = at < end && s[at] == '.';
    size_t decimals = 0;
    if (point) {
        ++at;
        while (at < end && decimals < 3 && Digit(s[at])) ++at, ++decimals;
    }
    if (at != end) return false;
    if (width == 0) return true;
    size_t len = end - from;
    // Digits can still go before a point not yet written; after it the
    // width is fixed.
    return point ? len + (3 - decimals) == width : len + 4 <= width;
}

// s[0..n) is as much of a record's head as n covers: the quoted date and
// its comma, the date as the conversion's dates come back from FIXDATE: a
// year of four digits, then month and day behind a "-" each.
bool HeadOk(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)s[i];
        bool ok = i == 0 || i == 11  ? c == '"'
                  : i == 12          ? c == ','
                  : i <= 4           ? Digit((char)c)
                  : i == 5 || i == 8 ? c == '-'
                                     : c > 32 && c <= 126 && c != '"';
        if (!ok) return false;
    }
    return true;
}

// The tail t.Bytes (or one too long to keep) and what the file's last
// bytes told: its shape.
void Classify(FileEndTail& t, bool tooLong) {
    if (t.Bytes.empty() && !tooLong) {
        t.Shape = FileEndNone;
        return;
    }
    if (tooLong || t.Bytes.size() >= DosRecordMax) {
        t.Bytes.clear();
        t.Shape = FileEndOther;  // longer than any record
        return;
    }
    bool cr = t.Bytes.back() == '\r';
    size_t body = t.Bytes.size() - (cr ? 1 : 0);
    const char* b = t.Bytes.data();
    bool atPage = !t.Mark && t.Size % FileEndPage == 0;
    if (memchr(b, '\r', body) == nullptr && FileEndWholeRecord(b, body)) {
        // Cut inside its volume at a page boundary, or whole.
        t.Shape = !cr && atPage ? FileEndDoubtful : FileEndWhole;
    } else if (!cr && atPage && FileEndRecordStart(b, body)) {
        t.Shape = FileEndTorn;
    } else {
        t.Shape = FileEndOther;
    }
}

// The whole line s[0..n) without one CR at its end.
size_t WithoutCr(const char* s, size_t n) { return n > 0 && s[n - 1] == '\r' ? n - 1 : n; }

// One line of a file looked at, counted when it is a record held.
struct LineCounter {
    FileEndCounts& Held;
    size_t Shortest = SIZE_MAX, Longest = 0;
    explicit LineCounter(FileEndCounts& held) : Held(held) {
        for (const FileEndCountsEntry& e : held.Entries) {
            Shortest = std::min<size_t>(Shortest, e.Length);
            Longest = std::max<size_t>(Longest, e.Length);
        }
    }
    void Count(const char* s, size_t n) {
        n = WithoutCr(s, n);
        if (n < Shortest || n > Longest || !FileEndCountsMayHold(Held, std::string_view(s, n))) return;
        if (FileEndCountsEntry* e = FileEndCountsFind(Held, std::string_view(s, n))) ++e->Copies;
    }
};

void PutEntry(FileEndCounts& c, uint32_t entry) {
    const FileEndCountsEntry& e = c.Entries[entry];
    size_t mask = c.Slots.size() - 1;
    size_t i = e.Hash & mask;
    while (c.Slots[i] != 0) i = (i + 1) & mask;
    c.Slots[i] = entry + 1;
}

std::unordered_map<std::string, FileEndState> Ends;

// Walks the price fields from at that a comma ends, up to three: how many
// were whole, or -1 for one that is not a price or whose width differs from
// the others that fit. at is left after the last comma, width the fields'.
int PriceFieldsWalked(const char* s, size_t n, size_t& at, size_t& width) {
    int field = 0;
    for (; field < 3; ++field) {
        const char* comma = static_cast<const char*>(memchr(s + at, ',', n - at));
        if (comma == nullptr) break;
        size_t end = (size_t)(comma - s);
        if (!FieldOk(s, at, end, true)) return -1;
        if (s[at] != '%') {
            if (width != 0 && end - at != width) return -1;
            width = end - at;
        }
        at = end + 1;
    }
    return field;
}

}  // namespace

namespace {

// A text held as its head, the 13 bytes of a record's start ("YYYY-MM-DD",)
// when it has one, and the rest: a text has one way to be split, so two
// texts are equal when their parts are.
struct SplitText {
    std::string_view Head, Body;
};
constexpr size_t HeadLength = RecordHeadLength;

SplitText Split(std::string_view text) {
    if (StartsAsRecord(text)) return {text.substr(0, HeadLength), text.substr(HeadLength)};
    return {{}, text};
}

// Hashed by parts, so that a text kept in two places needs no copy.
uint32_t SplitHash(const SplitText& t) {
    uint32_t hash = TextHash(t.Body);
    if (t.Head.empty()) return hash;
    uint64_t date;
    uint16_t end;
    memcpy(&date, t.Head.data() + 1, 8);
    memcpy(&end, t.Head.data() + 9, 2);
    uint64_t h = (date ^ ((uint64_t)end << 48 | end)) * 0x9E3779B97F4A7C15u;
    return hash ^ (uint32_t)(h >> 32) ^ 0x5BD1E995u;
}

// The entry of text, or null; end (when given) then the empty slot its
// probe ended at, which a new entry for it takes.
FileEndCountsEntry* FindHashed(FileEndCounts& c, const SplitText& t, uint32_t hash, size_t* end = nullptr) {
    if (c.Slots.empty()) return nullptr;
    size_t mask = c.Slots.size() - 1;
    size_t i = hash & mask;
    for (; c.Slots[i] != 0; i = (i + 1) & mask) {
        FileEndCountsEntry& e = c.Entries[c.Slots[i] - 1];
        if (e.Hash != hash || e.HeadLength != t.Head.size() || e.Length != t.Head.size() + t.Body.size()) continue;
        if ((t.Head.empty() || memcmp(e.Head, t.Head.data(), HeadLength) == 0) &&
            memcmp(e.Text, t.Body.data(), t.Body.size()) == 0)
            return &e;
    }
    if (end != nullptr) *end = i;
    return nullptr;
}

// The entries not in the table yet put there, each text once: the table
// at most half full.
void Table(FileEndCounts& c) {
    if (c.Tabled == c.Entries.size()) return;
    size_t slots = c.Slots.empty() ? 64 : c.Slots.size();
    while (c.Entries.size() * 2 > slots) slots *= 2;
    if (slots != c.Slots.size()) {
        c.Slots.assign(slots, 0);
        for (uint32_t n = 0; n < c.Tabled; ++n)
            if (!c.Entries[n].Twice) PutEntry(c, n);
    }
    for (; c.Tabled < c.Entries.size(); ++c.Tabled) {
        FileEndCountsEntry& e = c.Entries[c.Tabled];
        SplitText t{std::string_view(e.Head, e.HeadLength), std::string_view(e.Text, e.Length - e.HeadLength)};
        e.Hash = SplitHash(t);
        size_t i = 0;  // the slot a new entry takes
        if (FindHashed(c, t, e.Hash, &i) != nullptr) {
            e.Twice = true;
        } else {
            c.Slots[i] = (uint32_t)c.Tabled + 1;
        }
    }
}

// A line that starts with head may be the text: head looked for among the
// ones kept.
void NoteHead(FileEndCounts& c, std::string_view head) {
    if (c.AnyLine) return;
    if (head.empty()) {
        c.AnyLine = true;
        return;
    }
    for (size_t i = 0; i < c.HeadCount; ++i)
        if (c.Heads[i] == head.data() || memcmp(c.Heads[i], head.data(), HeadLength) == 0) return;
    if (c.HeadCount == std::size(c.Heads)) {
        c.AnyLine = true;
        return;
    }
    c.Heads[c.HeadCount++] = head.data();
}

void AddEntry(FileEndCounts& c, const SplitText& t) {
    FileEndCountsEntry e;
    e.Head = t.Head.data();
    e.HeadLength = (uint32_t)t.Head.size();
    e.Text = t.Body.data();
    e.Length = (uint32_t)(t.Head.size() + t.Body.size());
    c.Entries.push_back(e);
    NoteHead(c, t.Head);
}

}  // namespace

void FileEndCountsAdd(FileEndCounts& c, std::string_view text) { AddEntry(c, Split(text)); }

void FileEndCountsReserve(FileEndCounts& c, size_t texts) { c.Entries.reserve(c.Entries.size() + texts); }

bool FileEndCountsMayHold(const FileEndCounts& c, std::string_view line) {
    if (c.AnyLine) return true;
    if (line.size() < HeadLength) return false;
    for (size_t i = 0; i < c.HeadCount; ++i)
        if (memcmp(c.Heads[i], line.data(), HeadLength) == 0) return true;
    return false;
}

FileEndCountsEntry* FileEndCountsFind(FileEndCounts& c, std::string_view text) {
    Table(c);
    SplitText t = Split(text);
    return FindHashed(c, t, SplitHash(t));
}

bool FileEndWholeRecord(const char* s, size_t n) {
    if (n < RecordHeadLength + 1 || !HeadOk(s, RecordHeadLength)) return false;
    size_t at = 13, width = 0;
    if (PriceFieldsWalked(s, n, at, width) != 3) return false;
    for (size_t i = at; i < n; ++i)
        if (s[i] == ',') return false;
    return FieldOk(s, at, n, false);
}

bool FileEndRecordStart(const char* s, size_t n) {
    if (!HeadOk(s, std::min<size_t>(n, RecordHeadLength))) return false;
    if (n <= 13) return true;
    size_t at = 13, width = 0;
    int walked = PriceFieldsWalked(s, n, at, width);
    if (walked < 0) return false;
    if (walked < 3) return FieldStartOk(s, at, n, true, width);
    if (memchr(s + at, ',', n - at) != nullptr) return false;
    return FieldStartOk(s, at, n, false, 0);
}

namespace {

// Reads the EndLook bytes (or fewer) before end into window.
bool ReadBefore(int fd, off_t end, std::string& window) {
    size_t want = (size_t)std::min<off_t>(end, (off_t)EndLook);
    window.assign(want, '\0');
    ssize_t got;
    do {
        got = pread(fd, window.data(), want, end - (off_t)want);
    } while (got < 0 && errno == EINTR);
    if (got != (ssize_t)want) {
        if (got >= 0) errno = EIO;  // shortened meanwhile
        return false;
    }
    return true;
}

// The tail before end (the file's size, or where its mark starts): what
// follows the last line end there, and its shape.
bool TailBefore(int fd, off_t end, FileEndTail& t) {
    t.Last = '\n';
    t.Bytes.clear();
    std::string window;
    if (!ReadBefore(fd, end, window)) return false;
    size_t n = window.size();
    if (n == 0) {
        Classify(t, false);
        return true;
    }
    t.Last = window[n - 1];
    const char* lf = static_cast<const char*>(memrchr(window.data(), '\n', n));
    size_t start = lf == nullptr ? 0 : (size_t)(lf - window.data()) + 1;
    t.Bytes.assign(window, start, n - start);
    Classify(t, lf == nullptr && (off_t)n < end);
    return true;
}

}  // namespace

bool ReadFileEndTail(int fd, off_t size, FileEndTail& t) {
    t = FileEndTail{};
    if (size < 0) {
        struct stat st;
        if (fstat(fd, &st) != 0) return false;
        size = st.st_size;
    }
    t.Size = size;
    if (size == 0) return true;
    std::string window;
    if (!ReadBefore(fd, size, window)) return false;
    size_t mark = MarkStart(window.data(), window.size());
    if (mark < window.size()) {
        t.Mark = true;
        t.MarkAt = size - (off_t)(window.size() - mark);
    }
    return TailBefore(fd, t.Mark ? t.MarkAt : size, t);
}

bool FileEndLook(int fd, off_t size, FileEndTail& t, FileEndCounts& held) {
    static std::vector<char> buffer(LookBuffer);
    t = FileEndTail{};
    LineCounter counter(held);
    std::string& line = t.Bytes;  // a line across two reads, then the tail
    bool tooLong = false;         // that line is longer than any record
    char last = '\n';             // the file's last byte
    long lines = 0;               // line ends before this read
    off_t pendingZ = -1;          // a Ctrl+Z with only mark bytes after it so far
    bool sizeKnown = size >= 0;
    off_t at = 0;
    for (;;) {
        if (sizeKnown && at >= size) break;
        size_t want = sizeKnown ? (size_t)std::min<off_t>(size - at, (off_t)LookBuffer) : LookBuffer;
        ssize_t got;
        do {
            got = pread(fd, buffer.data(), want, at);
        } while (got < 0 && errno == EINTR);
        if (got < 0 || (got == 0 && sizeKnown)) {
            if (got == 0) errno = EIO;  // shortened meanwhile
            return false;
        }
        if (!sizeKnown && (size_t)got == want) {
            // A file as long as the buffer or longer: its size from the
            // system (a device could be read for ever), and only a file.
            struct stat st;
            if (fstat(fd, &st) != 0) return false;
            if (!S_ISREG(st.st_mode)) {
                errno = ESPIPE;
                return false;
            }
            size = std::max<off_t>(st.st_size, got);
            sizeKnown = true;
        }
        if (got == 0) break;
        const char* b = buffer.data();
        size_t n = (size_t)got, from = 0;
        last = b[n - 1];
        NoteMarks(b, n, at, lines, pendingZ, t.HiddenLine);
        while (const char* lf = static_cast<const char*>(memchr(b + from, '\n', n - from))) {
            size_t end = (size_t)(lf - b);
            if (line.empty() && !tooLong) {
                counter.Count(b + from, end - from);
            } else if (!tooLong && line.size() + (end - from) <= DosRecordMax) {
                line.append(b + from, end - from);
                counter.Count(line.data(), line.size());
            }
            line.clear();
            tooLong = false;
            from = end + 1;
            ++lines;
        }
        if (!tooLong && line.size() + (n - from) <= DosRecordMax + 1) {
            line.append(b + from, n - from);
        } else {
            line.clear();
            tooLong = true;
        }
        at += got;
        // A short read with the size unknown: the end of the file.
        if (!sizeKnown) break;
    }
    size = at;
    t.Size = size;
    if (pendingZ >= 0) {
        // Ended by a mark: the tail is what stands before it.
        t.Mark = true;
        t.MarkAt = pendingZ;
        long hidden = t.HiddenLine;
        if (!TailBefore(fd, pendingZ, t)) return false;
        t.HiddenLine = hidden;
        if (t.Shape != FileEndTorn && !t.Bytes.empty()) counter.Count(t.Bytes.data(), t.Bytes.size());
        return true;
    }
    if (size > 0) t.Last = last;
    Classify(t, tooLong);
    // A tail that stays is a line of the file. One that may be a record
    // cut in its volume is the run's record being written when it was
    // killed: it is used at the first write (store/append.h), not counted.
    if (t.Shape != FileEndTorn && t.Shape != FileEndDoubtful && !t.Bytes.empty())
        counter.Count(t.Bytes.data(), t.Bytes.size());
    return true;
}

FileEndState& FileEndOf(const std::string& name) { return Ends[name]; }

FileEndState* FileEndFind(const std::string& name) {
    auto it = Ends.find(name);
    return it == Ends.end() ? nullptr : &it->second;
}

void FileEndDrop(const std::string& name) { Ends.erase(name); }

void FileEndForget() { Ends.clear(); }

bool FileEndTake(FileEndState& e, std::string_view record) {
    if (e.Held.Held == 0) return false;
    size_t n = record.size();
    if (n > 0 && record[n - 1] == '\n') --n;
    n = WithoutCr(record.data(), n);
    FileEndCountsEntry* c = FileEndCountsFind(e.Held, record.substr(0, n));
    if (c == nullptr || c->Copies == 0) return false;
    if (--c->Copies == 0) --e.Held.Held;
    return true;
}
