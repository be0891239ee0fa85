#include "store/closeall.h"

#include "store/append.h"
#include "dos/readline.h"

void DosCloseAll() {
    DosCloseReads();
    DosEndAppends();
}
