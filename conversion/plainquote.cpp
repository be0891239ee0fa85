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
    // Bit 7 of the first byte that is no blank, moved to bit 0: less one,
    // the bytes before it (all eight when every byte is a blank).
    uint64_t before = ((notBlank & (0 - notBlank)) >> 7) - 1;
    return w | (before & (Ones * 0x10));
}

// The digits before the first one that is not "0"; w has one that is not.
int LeadingZeros(uint64_t w) { return __builtin_ctzll(~ZeroBytes(w ^ (Ones * '0')) & Highs) / 8; }

// A field of the plain form: its word, and the digits its whole part
// shows (its leading zeros gone, "0" for none); Whole 0 for another form.
struct PlainField {
    uint64_t Word;
    int Whole;
};

// Inlined: the three prices share the constants.
[[gnu::always_inline]] inline PlainField PlainPrice(const char* text) {
    constexpr int Point = 4;  // the byte of the point
    uint64_t w = FieldWord(text);
    if (((w >> (8 * Point)) & 0xFF) != '.' || NonDigits(w ^ (uint64_t('.' ^ '0') << (8 * Point))) != 0)
        return {w, 0};
    int zeros = LeadingZeros(w);  // at most Point: the point is no "0"
    return {w, zeros >= Point - 1 ? 1 : Point - zeros};
}

PlainField PlainVolume(const char* text) {
    uint64_t w = FieldWord(text);
    if (NonDigits(w) != 0) return {w, 0};
    int zeros = LeadingZeros(w | uint64_t(1) << 63);  // the last digit always shows
    if (zeros == 0) return {w, 0};  // eight digits: 10^7 or more
    return {w, zeros >= 7 ? 1 : 8 - zeros};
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

size_t PlainQuoteRecordLine(const char* text, size_t length, float volumeFactor, const std::string& quoteDate,
                            char (&record)[PlainRecordRoom]) {
    if constexpr (std::endian::native != std::endian::little) return 0;
    if (volumeFactor != 1 || length < Price3Column - 1 + NumberWidth || quoteDate.size() != 10) return 0;
    const PlainField volume = PlainVolume(text + VolumeColumn - 1);
    const PlainField prices[3] = {PlainPrice(text + Price1Column - 1), PlainPrice(text + Price2Column - 1),
                                  PlainPrice(text + Price3Column - 1)};
    if (volume.Whole == 0 || prices[0].Whole == 0 || prices[1].Whole == 0 || prices[2].Whole == 0) return 0;
    // The price fields are as wide as the first price's whole part, the
    // volume field as the volume: at most 12 + 3 * 10 + 8 + 2 characters.
    char* at = record;
    *at++ = '"';
    std::memcpy(at, quoteDate.data(), 10);
    at += 10;
    *at++ = '"';
    for (int i = 0; i < 3; ++i) {
        *at++ = ',';
        at = PutField(at, prices[i].Word, prices[i].Whole, 4, prices[0].Whole);
    }
    *at++ = ',';
    at = PutField(at, volume.Word, volume.Whole, 0, volume.Whole);
    *at++ = '\r';
    *at++ = '\n';
    return (size_t)(at - record);
}
