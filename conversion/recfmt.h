// The price-history record: its template, built from the first price and
// the volume, and the record text that fills the template.
#pragma once
#include <cstddef>
#include <string>

// The text of a 32-bit float as the console prints it: a blank or "-", then
// at most 7 significant digits. Fixed form while that needs no more than 7
// digits (45 gives " 45", 0.5 gives " .5"), scientific otherwise
// (12345678 gives " 1.234568E+07", 1e-8 gives " 1E-08"). Not-a-number and
// the infinities give " NAN", " INF" and "-INF".
std::string NumberText(float x);

// The longest record FormatRecord gives (every number -3.4E+38, each with
// its overflow mark), without its line end.
constexpr size_t RecordMaxLength = 192;

// Replaces RecordTemplate with the template for these two values: the date
// field, three price fields sized by the whole part of Price1, and the
// volume field sized by Volume.
void RECFMT(const float& Price1, const float& Volume, std::string& RecordTemplate);

// The record text (without its line end): the template with each field mark
// replaced, left to right, by the date, the three prices and the volume.
std::string FormatRecord(const std::string& RecordTemplate, const std::string& QuoteDate,
                         const float& Price1, const float& Price2, const float& Price3,
                         const float& Volume);

// The record of a quote as its file keeps it, into Record (its room used
// again): RECFMT's template for Price1 and Volume filled by FormatRecord,
// then the line end "\r\n". Values below 2^40, all a capture's fields can
// hold, are written by whole-number arithmetic without a template.
void QuoteRecordLineInto(std::string& Record, const std::string& QuoteDate, const float& Price1,
                         const float& Price2, const float& Price3, const float& Volume);
