// A hash of a short text eight bytes at a time, for the tables of records
// and file names a run keeps: such texts are short and differ mostly in a
// few bytes.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

// The k bytes (0 to 7) at p as the low bytes of a word, read without a
// byte past them.
inline uint64_t LoadShort(const char* p, size_t k) {
    if (k >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + k - 4, 4);
        return a | (uint64_t)b << (8 * (k - 4));
    }
    if (k == 0) return 0;
    auto at = [p](size_t i) { return (uint64_t)(unsigned char)p[i] << (8 * i); };
    return at(0) | at(k / 2) | at(k - 1);
}

inline uint32_t TextHash(std::string_view text) {
    uint64_t h = 0x9E3779B97F4A7C15u ^ text.size();
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + at, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDu;
        h ^= h >> 32;
    }
    // The last bytes: in a text of a word or more, the word that ends it
    // (overlapping the one before).
    uint64_t w = 0;
    if (at < text.size() && text.size() >= 8) {
        std::memcpy(&w, text.data() + text.size() - 8, 8);
    } else {
        w = LoadShort(text.data() + at, text.size() - at);
    }
    h = (h ^ w) * 0xC4CEB9FE1A85EC53u;
    // A product's low bits see only the low bits of its factors: the last
    // bytes (a date's day, a name's last digits) went into the high ones,
    // and a table takes the low ones. Mixed down once more.
    h ^= h >> 32;
    h *= 0xFF51AFD7ED558CCDu;
    return (uint32_t)(h ^ (h >> 29));
}
