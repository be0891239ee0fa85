// The program's one clock for waits and rates: monotonic, unmoved by
// changes to the date.
#pragma once

// Seconds since some fixed moment.
double MonotonicSeconds();
