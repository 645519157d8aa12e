#pragma once
// The wait cursor shown while a statement runs and while the connection is
// made: installed on the connection as a statement observer.
#include "dataaccess/StatementObserver.h"

namespace harvoln {

class TWaitCursor : public StatementObserver {
public:
    ~TWaitCursor() override;
    void BeforeStatement(Connection& connection, const QByteArray& statement) override;
    void AfterStatement(Connection& connection) override;
    // Also repaints the windows first: making the connection blocks the
    // event loop for up to its connect timeout per try, and what waits to
    // be painted (the cleared log, the disabled button, this cursor) would
    // not show until then.
    void BeforeConnect(Connection& connection) override;
    void AfterConnect(Connection& connection) override;

private:
    void Begin();
    void End();

    int depth_ = 0;  // statements (and connects) begun and not yet ended
};

}  // namespace harvoln
