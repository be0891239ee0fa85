// The day a capture's quotes are dated against: the day its file was last
// written, when that is before today, otherwise today. A capture saved in
// the evening and converted the next morning dates its time-of-day quotes
// the evening's day, however often it is converted.
#pragma once
#include <ctime>
#include <string>

#include "dos/readline.h"

// written: when the file was last written; today and the result in
// DateText's form (MM-DD-YYYY), local time.
std::string CaptureDayOf(std::time_t written, const std::string& today);

// The same for an open capture; today when its times cannot be read.
std::string CaptureDayOf(const DosFile& capture, const std::string& today);

// The day (YYYY-MM-DD) an open capture was saved when that is after today
// (a clock set wrong, a stick's times in another zone): its time-of-day
// quotes are then dated today, on whatever day it is converted. ""
// otherwise.
std::string CaptureSavedInFuture(const DosFile& capture, const std::string& today);
