#pragma once
// The only road from the rest of the program to the database: one shared
// connection and free routines over it. A statement that fails has its
// statement's facts added once (the routine, the failure's class, the SQL
// text and every parameter; see FailedStatement), then goes on as the same
// failure.
#include "sqlhelpers/ArgList.h"
#include "sqlhelpers/SqlStatement.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/Query.h"

#include <QString>
#include <functional>
#include <memory>

namespace harvoln {

// The shared connection; empty until the connection set-up sets it.
extern Connection* Database;

// A query handed to the caller; dropping it releases the query. It must not
// outlive Database, which releases whatever it still owns.
using QueryPtr = std::unique_ptr<Query>;

// A query owned by Database with Database as its connection. When binding
// fails, the failure goes on unrewritten and the query stays with Database.
QueryPtr MakeTempTQuery();
QueryPtr MakeTempTQuery(const QString& sql);
QueryPtr MakeTempTQuery(const QString& sql, const ArgList& Args);

QueryPtr OpenQuery(const QString& sql);
QueryPtr OpenQuery(const QString& sql, const ArgList& Args);
// OpenQuery for the statement's success alone: no row is kept (they are
// read off the connection and dropped), the query shows none, and a
// failure is named as OpenQuery's.
void OpenQueryKeepingNoRows(const QString& sql);

void ExecQuery(const QString& sql, const ArgList& Args = {});
QString GetAsString(const QString& sql, const ArgList& Args = {});
std::int32_t GetAsInteger(const QString& sql, const ArgList& Args = {});
bool QueryIsEmpty(const QString& sql, const ArgList& Args);

// The same, for a statement a builder returned.
inline QueryPtr OpenQuery(const SqlStatement& statement)
{
    return OpenQuery(statement.sql, statement.args);
}
inline std::int32_t GetAsInteger(const SqlStatement& statement)
{
    return GetAsInteger(statement.sql, statement.args);
}

// While set, `waiting` is called every tenth of a second that a statement
// of Database waits for the server (Connection::SetWaitingHandler); an
// empty one ends that. Without a connection it does nothing.
void WhileWaiting(std::function<void()> waiting);

void StartTransaction();
bool InTransaction();
void Commit();
void Rollback();

// Rewrites the failure being handled (std::current_exception()) once with
// the statement's facts. Call it only from inside a catch block; with no
// failure in flight, an EAbort, or a failure already rewritten
// (kRewrittenHelpContext) it does nothing.
void UpgradeException(const QString& routine, const Query* query);

}  // namespace harvoln
