/*
 * Ends a run by closing reads, then releasing the append state.
 */
#include "dos/closeall.h"

#include "dos/append.h"
#include "dos/readline.h"

void DosCloseAll() {
    DosCloseReads();
    DosEndAppends();
}
