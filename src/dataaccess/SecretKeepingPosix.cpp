/*
 * Turns off the Linux process's dumpable flag.
 */
#include "SecretKeeping.h"

#include <sys/prctl.h>

namespace harvoln {

// Does not carry over execve: a newly started program calls it again.
void KeepSecretsOutOfCrashDumps()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace harvoln
