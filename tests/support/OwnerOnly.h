#pragma once
// A file of the test's own for its owner alone, as a file in the user's own
// folder is: mode 0600 (OwnerOnlyPosix.cpp), or on Windows an access list
// of the account and SYSTEM, not inherited (OwnerOnlyWindows.cpp; under
// Wine a new file's list otherwise comes from its mode, and lets every
// account read it).
#include <QString>

namespace harvoln::test {

// False when the system refused.
bool GiveOwnerAlone(const QString& path);

}  // namespace harvoln::test
