#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Texts in blocks of 2^Shift bytes, one after another, so that a long run
// never copies what it holds into a buffer twice as large (both would be
// held at once). A text does not cross a block's end; one longer than a
// block has a block of its own, as many units long. A text's place is its
// block's unit and its offset there in one 64-bit number: no count of
// texts wraps it.
template <uint32_t Shift>
struct TextBlocks {
    static constexpr size_t Bytes = size_t{1} << Shift;
    std::vector<std::unique_ptr<char[]>> Units;  // null inside a long text's block
    size_t Unit = 0, Used = 0, Cap = 0;           // the last block: its unit, bytes used, size

    uint64_t Put(const char* text, size_t n) {
        uint64_t at = 0;
        char* room = Room(n, at);
        if (n > 0) memcpy(room, text, n);
        return at;
    }
    // n bytes in one block, their place in at.
    char* Room(size_t n, uint64_t& at) {
        // Only a block of one unit takes more texts after its first.
        if (Units.empty() || Cap != Bytes || Used + n > Bytes) {
            size_t units = std::max<size_t>(1, (n + Bytes - 1) >> Shift);
            Unit = Units.size();
            // Not zeroed: what a block does not use yet costs no memory.
            Units.push_back(std::unique_ptr<char[]>(new char[units * Bytes]));
            for (size_t i = 1; i < units; ++i) Units.emplace_back();
            Used = 0;
            Cap = units * Bytes;
        }
        char* room = Units[Unit].get() + Used;
        at = (uint64_t)Unit << Shift | Used;
        Used += n;
        return room;
    }
    const char* At(uint64_t at) const { return Units[at >> Shift].get() + (at & (Bytes - 1)); }
};

