// The texts of a run's records, kept until the run ends. Most records start
// with a quoted date and end with CR LF, and a capture holds few dates: such
// a text is kept as the number of its date's start (the quote, the date,
// the quote and comma: 13 bytes) and what comes between that and its line
// end. Any other text is kept as it is.
#pragma once
#include <cstdint>
#include <string_view>

// Forgets every text.
void RecordTextsClear();

// Keeps text; its place, for the calls below.
uint32_t RecordTextPut(std::string_view text);

// The text at a place, whole. The view holds until the next call but one.
std::string_view RecordTextAt(uint32_t at);

// The text at a place without its line end, as a head (maybe empty) and a
// body: views that hold until RecordTextsClear.
struct RecordTextParts {
    std::string_view Head, Body;
};
RecordTextParts RecordTextPartsAt(uint32_t at);
