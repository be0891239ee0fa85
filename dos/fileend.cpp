#include "dos/fileend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How much of a file's end the first look reads: a tail, and the last
// records before it, for the usual record of a later date than all of them.
constexpr size_t FirstLook = 1024;

// The blocks a read further back takes.
constexpr size_t BackBlock = 16384;

constexpr char EndMark = 26;  // Ctrl+Z

bool Digit(char c) { return c >= '0' && c <= '9'; }

// s[at..end) is "%" and a value too wide for its field, or one that fits:
// blanks, an optional "-", the whole part's digits, then for a price "."
// and three decimals (a price whose whole part is 0 may have no digit
// there). Not a number and the infinities are written with their "%".
bool FieldOk(const char* s, size_t at, size_t end, bool price) {
    if (at >= end) return false;
    bool overflow = s[at] == '%';
    if (overflow) {
        ++at;
        std::string rest(s + at, end - at);
        if (rest == "NAN" || rest == "INF" || rest == "-INF") return true;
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

std::string DateOf(const std::string& record) { return record.size() >= 11 ? record.substr(1, 10) : ""; }

// A record without the CR LF or LF it may carry.
std::string WithoutLineEnd(const std::string& record) {
    size_t n = record.size();
    if (n > 0 && record[n - 1] == '\n') --n;
    if (n > 0 && record[n - 1] == '\r') --n;
    return record.substr(0, n);
}

// A record that a killed run was writing: a start like a record's (a double
// quote), shorter than the longest record with its line end, and nothing
// but the printable characters a record is made of.
bool TornRecord(const std::string& t) {
    if (t.empty() || t.size() >= DosRecordMax || t[0] != '"') return false;
    for (unsigned char c : t)
        if (c < 32 || c > 126) return false;
    return true;
}

// Holds the records of a block whose dates lie from `from` up to what it
// held already: a block's old records are hashed only once asked for.
void HoldFrom(FileEndState& e, FileEndBlock& b, const std::string& from) {
    if (from >= b.HeldFrom) return;
    const char* text = b.Bytes.data();
    size_t n = b.Bytes.size();
    for (size_t at = 0; at < n;) {
        const char* lf = static_cast<const char*>(memchr(text + at, '\n', n - at));
        size_t end = lf == nullptr ? n : (size_t)(lf - text);
        size_t len = end - at;
        if (len > 0 && text[at + len - 1] == '\r') --len;
        if (len >= 12 && text[at] == '"' && text[at + 11] == '"' && memcmp(text + at + 1, from.data(), 10) >= 0 &&
            memcmp(text + at + 1, b.HeldFrom.data(), 10) < 0)
            ++e.Held[std::string(text + at, len)];
        at = end + 1;
    }
    b.HeldFrom = from;
}

// The latest date of the records among the lines of text, "" for none.
std::string LatestDate(const char* text, size_t n) {
    const char* latest = nullptr;
    for (size_t at = 0; at < n;) {
        const char* lf = static_cast<const char*>(memchr(text + at, '\n', n - at));
        size_t end = lf == nullptr ? n : (size_t)(lf - text);
        if (end - at >= 12 && text[at] == '"' && text[at + 11] == '"' &&
            (latest == nullptr || memcmp(text + at + 1, latest, 10) > 0))
            latest = text + at + 1;
        at = end + 1;
    }
    return latest == nullptr ? std::string() : std::string(latest, 10);
}

std::unordered_map<std::string, FileEndState> Ends;

}  // namespace

bool FileEndWholeRecord(const char* s, size_t n) {
    if (n < 14 || s[0] != '"' || s[11] != '"' || s[12] != ',') return false;
    for (size_t i = 1; i < 11; ++i)
        if ((unsigned char)s[i] < 32 || (unsigned char)s[i] > 126) return false;
    size_t at = 13;
    size_t width = 0;  // of the price fields that fit: the same for all three
    for (int field = 0; field < 3; ++field) {
        const char* comma = static_cast<const char*>(memchr(s + at, ',', n - at));
        if (comma == nullptr) return false;
        size_t end = (size_t)(comma - s);
        if (!FieldOk(s, at, end, true)) return false;
        if (s[at] != '%') {
            if (width != 0 && end - at != width) return false;
            width = end - at;
        }
        at = end + 1;
    }
    for (size_t i = at; i < n; ++i)
        if (s[i] == ',') return false;
    return FieldOk(s, at, n, false);
}

FileEndTail ReadFileEndTail(int fd, off_t size) {
    FileEndTail t;
    if (size < 0) {
        struct stat st;
        if (fstat(fd, &st) != 0) return t;
        size = st.st_size;
    }
    t.Size = size;
    if (size == 0) return t;
    size_t want = (size_t)std::min<off_t>(size, (off_t)FirstLook);
    t.Window.resize(want);
    ssize_t got;
    do {
        got = pread(fd, t.Window.data(), want, size - (off_t)want);
    } while (got < 0 && errno == EINTR);
    if (got != (ssize_t)want) {
        t.Window.clear();
        return t;
    }
    size_t end = want;  // of the bytes looked at
    if (t.Window[end - 1] == EndMark && (end == 1 || t.Window[end - 2] != EndMark)) {
        t.Mark = true;
        --end;
    }
    if (end == 0) return t;
    t.Last = t.Window[end - 1];
    if (t.Last == '\n') return t;
    const char* lf = static_cast<const char*>(memrchr(t.Window.data(), '\n', end));
    size_t start = lf == nullptr ? 0 : (size_t)(lf - t.Window.data()) + 1;
    t.Bytes.assign(t.Window, start, end - start);
    if ((lf == nullptr && (off_t)want < size) || t.Bytes.size() >= DosRecordMax) {
        t.Shape = FileEndOther;  // longer than any record
        return t;
    }
    bool cr = t.Bytes.back() == '\r';
    std::string body = cr ? t.Bytes.substr(0, t.Bytes.size() - 1) : t.Bytes;
    if (body.find('\r') == std::string::npos && FileEndWholeRecord(body.data(), body.size())) {
        // A tear lies at a page boundary of the file: one elsewhere, or
        // after the CR that follows the volume, leaves the record whole.
        off_t endAt = size - (t.Mark ? 1 : 0);
        t.Shape = !cr && !t.Mark && endAt % FileEndPage == 0 ? FileEndDoubtful : FileEndWhole;
    } else {
        t.Shape = !t.Mark && TornRecord(body) ? FileEndTorn : FileEndOther;
    }
    return t;
}

FileEndState& FileEndOf(const std::string& name) { return Ends[name]; }

FileEndState* FileEndFind(const std::string& name) {
    auto it = Ends.find(name);
    return it == Ends.end() ? nullptr : &it->second;
}

void FileEndForget() { Ends.clear(); }

void FileEndSeed(FileEndState& e, const FileEndTail& t) {
    e = FileEndState{};
    if (t.Size > 0 && t.Window.empty()) return;  // could not be read
    e.Readable = true;
    e.Reach = t.Size;
    if (t.Size == 0) return;
    // The complete lines of the window: those after its first line end,
    // or all when it starts the file. Only their latest date is taken now:
    // the usual record, of a later date, needs no more.
    const std::string& w = t.Window;
    size_t end = w.size() - (t.Mark ? 1 : 0) - t.Bytes.size();
    size_t start = 0;
    off_t windowAt = t.Size - (off_t)w.size();
    if (windowAt > 0) {
        const char* lf = static_cast<const char*>(memchr(w.data(), '\n', end));
        start = lf == nullptr ? end : (size_t)(lf - w.data()) + 1;
    }
    e.Reach = windowAt + (off_t)start;
    e.Blocks.push_back({w.substr(start, end - start), FileEndNoneHeld});
    e.FrontLatest = LatestDate(e.Blocks.back().Bytes.data(), e.Blocks.back().Bytes.size());
    if (t.Shape == FileEndWhole || t.Shape == FileEndDoubtful) ++e.Held[WithoutLineEnd(t.Bytes)];
}

bool FileEndWantsRead(const FileEndState& e, const std::string& record) {
    if (!e.Readable || record.size() < 11) return false;
    if (e.Reach > 0 && !e.FrontLatest.empty() && e.FrontLatest.compare(0, 10, record, 1, 10) >= 0) return true;
    for (const FileEndBlock& b : e.Blocks)
        if (b.HeldFrom.compare(0, 10, record, 1, 10) > 0) return true;
    return false;
}

void FileEndReadBack(int fd, FileEndState& e, const std::string& record) {
    std::string date = DateOf(record);
    size_t want = BackBlock;
    while (e.Reach > 0 && !e.FrontLatest.empty() && e.FrontLatest >= date) {
        size_t n = (size_t)std::min<off_t>(e.Reach, (off_t)want);
        off_t at = e.Reach - (off_t)n;
        std::string block(n, '\0');
        ssize_t got;
        do {
            got = pread(fd, block.data(), n, at);
        } while (got < 0 && errno == EINTR);
        if (got != (ssize_t)n) {
            // Cannot be read after all: nothing more is known.
            e.Reach = 0;
            break;
        }
        size_t start = 0;
        if (at > 0) {
            const char* lf = static_cast<const char*>(memchr(block.data(), '\n', n));
            if (lf == nullptr && n < (size_t)e.Reach) {
                want *= 2;  // a line longer than the block
                continue;
            }
            start = lf == nullptr ? n : (size_t)(lf - block.data()) + 1;
        }
        block.erase(0, start);
        e.FrontLatest = LatestDate(block.data(), block.size());
        e.Reach = at + (off_t)start;
        e.Blocks.push_back({std::move(block), FileEndNoneHeld});
        want = BackBlock;
    }
    for (FileEndBlock& b : e.Blocks) HoldFrom(e, b, date);
}

bool FileEndTake(FileEndState& e, const std::string& record) {
    if (!e.Readable || e.Held.empty()) return false;
    auto it = e.Held.find(WithoutLineEnd(record));
    if (it == e.Held.end() || it->second == 0) return false;
    if (--it->second == 0) e.Held.erase(it);
    return true;
}
