#include "AccessList.h"

namespace harvoln {

namespace {

bool AnyUser(Trustee trustee)
{
    return trustee == Trustee::Everyone || trustee == Trustee::BroadGroup;
}

}  // namespace

FileRights RightsFromAccessList(const AccessList& list)
{
    FileRights rights;
    if (list.unrestricted) {
        rights.othersMayWrite = true;
        rights.othersMayRead = true;
        rights.ownedByAnother = list.owner != Trustee::ThisAccount && list.owner != Trustee::Administration;
        return rights;
    }
    // The system reads the entries in order and the first that speaks of
    // a right decides it. Only a denial to Everyone surely reaches every
    // user; one to a single group may miss a user of another.
    bool writeDenied = false;
    bool readDenied = false;
    for (const AccessEntry& entry : list.entries) {
        if (entry.deny) {
            if (entry.trustee == Trustee::Everyone) {
                writeDenied = writeDenied || entry.write;
                readDenied = readDenied || entry.read;
            }
            continue;
        }
        if (AnyUser(entry.trustee)) {
            rights.othersMayWrite = rights.othersMayWrite || (entry.write && !writeDenied);
            rights.othersMayRead = rights.othersMayRead || (entry.read && !readDenied);
        } else if (entry.trustee == Trustee::OtherAccount) {
            rights.groupMayWrite = rights.groupMayWrite || entry.write;
            rights.othersMayRead = rights.othersMayRead || entry.read;
        }
    }
    rights.ownedByAnother = list.owner != Trustee::ThisAccount && list.owner != Trustee::Administration;
    return rights;
}

}  // namespace harvoln
