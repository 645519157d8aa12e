#include "SecretKeeping.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace harvoln {

void KeepSecretsOutOfCrashDumps()
{
    // No crash dialog and no error report with the memory: a crash ends
    // the program.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace harvoln
