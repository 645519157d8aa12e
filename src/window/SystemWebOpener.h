#pragma once
// The system's own way to open a web address, one file per platform
// (SystemWebOpenerPosix.cpp, SystemWebOpenerWindows.cpp).
#include <QString>
#include <QtGlobal>

namespace harvoln {

// Hands the address to the system; its answer is not examined.
void OpenWithSystem(const QString& address, quintptr ownerWindow);

}  // namespace harvoln
