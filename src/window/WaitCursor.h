#pragma once
// The wait cursor shown while a statement runs: installed on the connection
// as a statement observer.
#include "dataaccess/StatementObserver.h"

namespace harvoln {

class TWaitCursor : public StatementObserver {
public:
    ~TWaitCursor() override;
    void BeforeStatement(Connection& connection, const QByteArray& statement) override;
    void AfterStatement(Connection& connection) override;

private:
    int depth_ = 0;  // statements begun and not yet ended
};

}  // namespace harvoln
