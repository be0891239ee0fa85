#include "store/recordtexts.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/shortcopy.h"
#include "store/fileend.h"
#include "store/textblocks.h"

namespace {

// The byte before a text in the blocks: below Dated its length; from Dated
// to Long, a dated text whose body is that much less Dated, followed by
// its date's number in two bytes; Long, a length in four bytes follows.
constexpr unsigned char Dated = 0x80, Long = 0xFF;
constexpr size_t HeadLength = RecordHeadLength;
constexpr size_t MaxDates = 65535;

// A head, with room to be copied as one 16-byte word.
struct Head {
    char Bytes[16];
};
constexpr size_t HeadShift = 8;  // heads kept in blocks of 256

// Dates seen lately, by a hash of their 10 bytes: a capture's lines mostly
// take turns among a few dates.
struct RecentDate {
    uint64_t First = 0;   // the date's bytes 0 to 7
    uint16_t Last = 0;    // its bytes 8 and 9
    int Number = -1;      // its head's; -1: none
};
constexpr size_t RecentDates = 64;

struct TextsState {
    TextBlocks<20> Blocks;
    std::vector<std::unique_ptr<Head[]>> Heads;  // by number, in blocks, so that views of them stay
    size_t HeadCount = 0;
    std::unordered_map<std::string, uint16_t> HeadNumbers;  // by the 10 bytes between the quotes
    RecentDate Recent[RecentDates];
    char Whole[2][256];  // RecordTextAt's texts, in turns
    int Turn = 0;
};
TextsState Texts;

Head& HeadAt(size_t number) {
    return Texts.Heads[number >> HeadShift][number & ((size_t{1} << HeadShift) - 1)];
}

// The number of a head not among the recent ones: -1 when no more heads
// can be kept.
[[gnu::noinline]] int NewHeadNumber(std::string_view text, RecentDate& recent, uint64_t first, uint16_t last) {
    const char* date = text.data() + 1;
    std::string key(date, 10);
    auto it = Texts.HeadNumbers.find(key);
    int number;
    if (it != Texts.HeadNumbers.end()) {
        number = it->second;
    } else {
        if (Texts.HeadCount >= MaxDates) return -1;
        number = (int)Texts.HeadCount++;
        if ((number & ((1 << HeadShift) - 1)) == 0) Texts.Heads.emplace_back(new Head[size_t{1} << HeadShift]());
        memcpy(HeadAt(number).Bytes, text.data(), HeadLength);
        Texts.HeadNumbers.emplace(std::move(key), (uint16_t)number);
    }
    recent = RecentDate{first, last, number};
    return number;
}

// The number of the head text starts with, -1 when it has none or no more
// heads can be kept.
int HeadNumber(std::string_view text) {
    uint64_t first;
    uint16_t last;
    memcpy(&first, text.data() + 1, 8);
    memcpy(&last, text.data() + 9, 2);
    RecentDate& recent = Texts.Recent[((first ^ last) * 0x9E3779B97F4A7C15u) >> 58];
    if (recent.Number >= 0 && recent.First == first && recent.Last == last) return recent.Number;
    return NewHeadNumber(text, recent, first, last);
}

// A text that starts with a quoted date and ends with its line end, with a
// body short enough for a dated text.
bool IsDated(std::string_view t) {
    size_t n = t.size();
    return n >= HeadLength + 2 && n - HeadLength - 2 < Long - Dated && StartsAsRecord(t) && t[n - 2] == '\r' &&
           t[n - 1] == '\n';
}

[[gnu::noinline]] uint32_t PutLong(std::string_view text) {
    uint32_t at = 0;
    char* room = Texts.Blocks.Room(5 + text.size(), at);
    room[0] = (char)Long;
    uint32_t n = (uint32_t)text.size();
    memcpy(room + 1, &n, 4);
    memcpy(room + 5, text.data(), text.size());
    return at;
}

// Where a text kept as it is lies.
std::string_view Plain(const char* p) {
    uint32_t n = (unsigned char)p[0];
    if (n == Long) {
        memcpy(&n, p + 1, 4);
        return std::string_view(p + 5, n);
    }
    return std::string_view(p + 1, n);
}

}  // namespace

void RecordTextsClear() { Texts = TextsState{}; }

uint32_t RecordTextPut(std::string_view text) {
    uint32_t at = 0;
    int number = IsDated(text) ? HeadNumber(text) : -1;
    if (number >= 0) {
        size_t body = text.size() - HeadLength - 2;
        char* room = Texts.Blocks.Room(3 + body, at);
        room[0] = (char)(Dated + body);
        room[1] = (char)(number & 0xFF);
        room[2] = (char)(number >> 8);
        CopyShort(room + 3, text.data() + HeadLength, body);
        return at;
    }
    if (text.size() >= Dated) return PutLong(text);
    char* room = Texts.Blocks.Room(1 + text.size(), at);
    room[0] = (char)text.size();
    if (!text.empty()) memcpy(room + 1, text.data(), text.size());
    return at;
}

RecordTextParts RecordTextPartsAt(uint32_t at) {
    const char* p = Texts.Blocks.At(at);
    unsigned char b = (unsigned char)p[0];
    if (b >= Dated && b != Long) {
        const Head& head = HeadAt((unsigned char)p[1] | (unsigned char)p[2] << 8);
        return {std::string_view(head.Bytes, HeadLength), std::string_view(p + 3, b - Dated)};
    }
    std::string_view text = Plain(p);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return {{}, text};
}

std::string_view RecordTextAt(uint32_t at) {
    const char* p = Texts.Blocks.At(at);
    unsigned char b = (unsigned char)p[0];
    if (b < Dated || b == Long) return Plain(p);
    const Head& head = HeadAt((unsigned char)p[1] | (unsigned char)p[2] << 8);
    size_t body = b - Dated;
    char* whole = Texts.Whole[Texts.Turn];
    Texts.Turn ^= 1;
    memcpy(whole, head.Bytes, sizeof head.Bytes);  // its last 3 bytes are the body's place
    CopyShort(whole + HeadLength, p + 3, body);
    whole[HeadLength + body] = '\r';
    whole[HeadLength + body + 1] = '\n';
    return std::string_view(whole, HeadLength + body + 2);
}
