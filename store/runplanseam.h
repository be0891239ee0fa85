// Test seam: the plan filled and counted as the store's tests and fuzz
// harnesses do it, with a whole path per record (runplan.h).
#pragma once
#include <cstdint>
#include <string>

#include "store/runplan.h"

// RunPlanAddNamed for the file dosPath, split as DosSplitLast does.
uint32_t RunPlanAdd(const std::string& dosPath, const std::string& record);

// How many records the plan holds.
uint32_t RunPlanSize();
