#pragma once
// Watches every statement a connection sends (BEGIN, COMMIT and ROLLBACK
// included), and the making of the connection. The window shows a wait
// cursor through it; tests count statements or inject failures. The shipped
// program installs no failing observer.
#include <QByteArray>

namespace harvoln {

class Connection;

class StatementObserver {
public:
    virtual ~StatementObserver() = default;
    // Called just before the statement is sent. May throw to stop it.
    virtual void BeforeStatement(Connection& connection, const QByteArray& statement) = 0;
    // Called after the statement, whether it succeeded or failed.
    virtual void AfterStatement(Connection& connection) = 0;

    // Called just before Open contacts the server (which may take up to its
    // connect timeout per try) and after it has finished, whether it
    // succeeded or failed. May throw to stop it.
    virtual void BeforeConnect(Connection& connection) { (void)connection; }
    virtual void AfterConnect(Connection& connection) { (void)connection; }
};

}  // namespace harvoln
