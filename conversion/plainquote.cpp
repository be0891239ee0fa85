#include "conversion/plainquote.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/quoteline.h"

namespace {

constexpr uint64_t Ones = 0x0101010101010101, Highs = Ones * 0x80;

// 0x80 in each byte of w that is zero. No byte carries into the next.
uint64_t ZeroBytes(uint64_t w) { return ~(((w & ~Highs) + ~Highs) | w) & Highs; }

// 0x80 in each byte of w that is no digit '0' to '9'.
uint64_t NonDigits(uint64_t w) {
    uint64_t x = w ^ (Ones * '0');
    return (((x & ~Highs) + Ones * 0x76) | x) & Highs;
}

// The eight characters at text, text[0] in the low byte, their leading
// blanks made "0" (a blank with bit 4 set).
uint64_t FieldWord(const char* text) {
    uint64_t w;
    std::memcpy(&w, text, sizeof w);
    uint64_t notBlank = ~ZeroBytes(w ^ (Ones * ' ')) & Highs;
    if (notBlank == 0) return Ones * '0';
    int blanks = __builtin_ctzll(notBlank) / 8;
    return w | (((uint64_t(1) << (8 * blanks)) - 1) & (Ones * 0x10));
}

// The digits before the first one that is not "0", at most eight.
int LeadingZeros(uint64_t w) {
    uint64_t nonZero = ~ZeroBytes(w ^ (Ones * '0')) & Highs;
    return nonZero == 0 ? 8 : __builtin_ctzll(nonZero) / 8;
}

// A price field of the plain form as its word; whole: the digits its whole
// part shows (its leading zeros gone, "0" for none).
bool PlainPrice(const char* text, uint64_t& w, int& whole) {
    constexpr int Point = 4;  // the byte of the point
    w = FieldWord(text);
    if (((w >> (8 * Point)) & 0xFF) != '.') return false;
    if (NonDigits(w ^ (uint64_t('.' ^ '0') << (8 * Point))) != 0) return false;
    int zeros = LeadingZeros(w);  // at most Point: the point is no "0"
    whole = zeros >= Point - 1 ? 1 : Point - zeros;
    return true;
}

// The volume field of the plain form as its word; whole: its digits shown.
bool PlainVolume(const char* text, uint64_t& w, int& whole) {
    w = FieldWord(text);
    if (NonDigits(w) != 0) return false;
    int zeros = LeadingZeros(w);
    if (zeros == 0) return false;  // eight digits: 10^7 or more
    whole = zeros >= 7 ? 1 : 8 - zeros;
    return true;
}

// A field as PutNumber writes it for these digits in p places: the last
// whole + tail characters of w, right-aligned, or after a "%" when they do
// not fit. Up to eight characters past the end may be overwritten.
char* PutField(char* at, uint64_t w, int whole, int tail, int p) {
    if (whole <= p) {
        std::memset(at, ' ', 8);
        at += p - whole;
    } else {
        *at++ = '%';
    }
    uint64_t shown = w >> (8 * (8 - whole - tail));
    std::memcpy(at, &shown, sizeof shown);
    return at + whole + tail;
}

}  // namespace

bool PlainQuoteRecordLine(const char* text, size_t length, float volumeFactor, const std::string& quoteDate,
                          std::string& record) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (volumeFactor != 1 || length < Price3Column - 1 + NumberWidth || quoteDate.size() != 10) return false;
    uint64_t volume, prices[3];
    int volumeWhole, whole[3];
    if (!PlainVolume(text + VolumeColumn - 1, volume, volumeWhole) ||
        !PlainPrice(text + Price1Column - 1, prices[0], whole[0]) ||
        !PlainPrice(text + Price2Column - 1, prices[1], whole[1]) ||
        !PlainPrice(text + Price3Column - 1, prices[2], whole[2]))
        return false;
    // The price fields are as wide as the first price's whole part, the
    // volume field as the volume.
    char buf[80];
    char* at = buf;
    *at++ = '"';
    std::memcpy(at, quoteDate.data(), 10);
    at += 10;
    *at++ = '"';
    for (int i = 0; i < 3; ++i) {
        *at++ = ',';
        at = PutField(at, prices[i], whole[i], 4, whole[0]);
    }
    *at++ = ',';
    at = PutField(at, volume, volumeWhole, 0, volumeWhole);
    *at++ = '\r';
    *at++ = '\n';
    record.assign(buf, (size_t)(at - buf));
    return true;
}
