// Test seam: the appends the store's tests and fuzz harnesses write with:
// any bytes, no planned record, or a planned record by its whole path.
#pragma once
#include <string>

#include "store/append.h"
#include "store/runplanseam.h"

// Appends bytes to dosPath as a record is appended (append.h), without
// looking for them among the records its file held.
DosAppended DosAppend(const std::string& dosPath, const std::string& bytes);

// DosAppendRecordIn for dosPath split as DosSplitLast does.
DosAppended DosAppendRecord(const std::string& dosPath, uint32_t planned);
