#pragma once
// Who may do what to a file, as a Windows access list says it, and what
// that means for a file that holds a password or points the program at a
// server: the decision apart from the system's calls
// (PrivateFileWindows.cpp reads the list), so that it is tested anywhere.
#include "PrivateFile.h"

#include <vector>

namespace harvoln {

enum class Trustee {
    ThisAccount,     // the account that runs us
    Administration,  // SYSTEM, Administrators, TrustedInstaller: may change anything anyway
    Everyone,
    BroadGroup,    // Users, Authenticated Users, Interactive, Guests, ...: any user, near enough
    OtherAccount,  // another account or a group of some
};

struct AccessEntry {
    Trustee trustee = Trustee::OtherAccount;
    bool deny = false;  // else it allows
    bool write = false;
    bool read = false;
};

struct AccessList {
    bool unrestricted = false;  // no list at all: everyone may do everything
    Trustee owner = Trustee::ThisAccount;
    std::vector<AccessEntry> entries;  // in the list's order, those on the file itself
};

// What the list gives to the others: `othersMayWrite` when any user may
// change the file (an allowing entry for Everyone or a broad group that no
// earlier entry denying Everyone overrides: the cautious reading),
// `groupMayWrite` when another named account or group may, `othersMayRead`
// when anyone but the account and the administration may read it,
// `ownedByAnother` when it belongs to someone else. `exists` and
// `regularFile` are the caller's.
FileRights RightsFromAccessList(const AccessList& list);

}  // namespace harvoln
