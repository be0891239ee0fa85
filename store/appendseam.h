// The append of any bytes, no planned record: what the store's tests
// write with.
#pragma once
#include <string>

#include "store/append.h"

// Appends bytes to dosPath as a record is appended (append.h), without
// looking for them among the records its file held.
DosAppended DosAppend(const std::string& dosPath, const std::string& bytes);
