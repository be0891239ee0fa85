// Test seam: a stop asked for by the key is forgotten again between tests
// (signals.h). The program itself ends once a stop was asked for.
#pragma once

void ForgetStopForTests();
