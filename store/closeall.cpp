/*
 * Ends the reads, then the appends, in one call.
 */
#include "store/closeall.h"

#include "dos/readline.h"
#include "store/append.h"

void DosCloseAll() {
    DosCloseReads();
    // Forgets the run's plan too, so its record numbers lapse.
    DosEndAppends();
}
