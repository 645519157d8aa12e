#pragma once
// The tests' door into Connection: lock waits of seconds instead of the
// program's minute, so that a test of a lock held elsewhere ends quickly.
//
//     test::ScopedLockWait shortWaits(2);  // connections opened from here on
#include "dataaccess/Connection.h"

namespace harvoln {

class ConnectionTestAccess {
public:
    // Lock waits of connections opened from now on; returns the former.
    static unsigned SetLockWaitSeconds(unsigned seconds)
    {
        const unsigned former = Connection::lockWaitSeconds_;
        Connection::lockWaitSeconds_ = seconds;
        return former;
    }
};

namespace test {

// Shorter lock waits while it lives.
class ScopedLockWait {
public:
    explicit ScopedLockWait(unsigned seconds) : former_(ConnectionTestAccess::SetLockWaitSeconds(seconds)) {}
    ~ScopedLockWait() { ConnectionTestAccess::SetLockWaitSeconds(former_); }
    ScopedLockWait(const ScopedLockWait&) = delete;
    ScopedLockWait& operator=(const ScopedLockWait&) = delete;

private:
    unsigned former_;
};

}  // namespace test
}  // namespace harvoln
