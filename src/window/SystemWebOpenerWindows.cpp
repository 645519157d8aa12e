#include "window/SystemWebOpener.h"

#include <windows.h>

#include <shellapi.h>

namespace harvoln {

void OpenWithSystem(const QString& address, quintptr ownerWindow)
{
    // The shell's "open" verb, normal window.
    ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), L"open", reinterpret_cast<LPCWSTR>(address.utf16()), nullptr,
                  nullptr, SW_SHOWNORMAL);
}

}  // namespace harvoln
