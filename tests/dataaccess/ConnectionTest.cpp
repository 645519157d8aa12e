/*
 * Exercises the connection class from parsing the port to recovering after failures. The first
 * three tests run without a server: they check PortFromParam, the ownership of queries, and
 * statements run with no open connection. The others use a fixture that supplies connection_, the
 * table t and a second session behind db(). They act through connection_ and read the effect back
 * with Rows(), which does not see uncommitted rows, so visibility and rollback can be checked from
 * outside.
 */
#include "ServerConnection.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/Query.h"
#include "support/StatementRecorder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>

namespace harvoln {
namespace {

using test::ServerParams;
using test::StatementRecorder;

// Blank text gives the default port, and text that is not a whole number gives 0. A real number
// outside 1 to 65535 is an error, so an explicit "0" fails although "abc" yields 0. The
// twenty-digit case must also count as a number out of range, not as unreadable text.
TEST(ConnectionPort, EmptyIs3306TextIsClientDefaultOutOfRangeFails)
{
    struct Case {
        const char* text;
        std::optional<unsigned> port;  // nullopt: fails
    };
    const std::vector<Case> cases = {
        {"", 3306},
        {"  ", 3306},
        {"33061", 33061},
        {" 8080 ", 8080},
        {"1", 1},
        {"65535", 65535},
        {"abc", 0},
        {"12ab", 0},
        {"3306.0", 0},
        {"+8080", 8080},
        {"+", 0},
        {"- 1", 0},
        {"\u0663\u0663\u0660\u0666", 0},  // digits, but not 0-9
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // This tests whether a port is present, not its value, so the rows that expect 0 take this
        // branch too.
        if (c.port) {
            EXPECT_EQ(PortFromParam(QString::fromUtf8(c.text)), *c.port);
        } else {
            try {
                PortFromParam(QString::fromUtf8(c.text));
                // ADD_FAILURE records the failure without throwing, so the handler below does not
                // swallow it and the remaining cases still run.
                ADD_FAILURE() << "no failure";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Nieprawidłowy numer portu: ") + QString::fromUtf8(c.text));
            }
        }
    }
}

TEST(ConnectionOwnership, QueriesLeaveTheOwnerWhenReleasedAndGoWithIt)
{
    auto connection = std::make_unique<Connection>(QStringLiteral("Database1"));
    // Not deleted here on purpose: the connection owns it and has to delete it at the reset.
    auto* kept = new Query(connection.get(), connection.get());
    (void)kept;
    // Deleting an owned query directly must take it off the connection's list. Two were made and
    // one is deleted, so the count is 1; a stale entry would be deleted a second time at the
    // reset.
    delete new Query(connection.get(), connection.get());
    EXPECT_EQ(connection->OwnedQueryCount(), 1u);
    connection.reset();  // releases `kept`; the other must not be touched again
}

TEST(ConnectionOwnership, StatementWithoutConnectionFails)
{
    Query query(nullptr, nullptr);
    query.AddSQL(QStringLiteral("select 1"));
    EXPECT_THROW(query.Open(), Exception);
    // Declared before the query that points to it, so it is destroyed after that query. It has no
    // parameters and is not opened, which covers the second way of having no usable connection.
    Connection closed(QStringLiteral("Database1"));
    Query onClosed(nullptr, &closed);
    onClosed.AddSQL(QStringLiteral("select 1"));
    EXPECT_THROW(onClosed.ExecSQL(), Exception);
}

using ConnectionTest = test::ConnectedTableTest;

TEST_F(ConnectionTest, OpensClosesAndReopens)
{
    // The fixture hands the connection over already open, hence the checks before any call to
    // Open.
    auto& connection = connection_;
    EXPECT_TRUE(connection->Connected());
    EXPECT_NE(connection->ThreadId(), 0u);
    // The default database is the one of the parameter list.
    connection->Execute("INSERT INTO t VALUES (1)", false);
    EXPECT_EQ(Rows(), 1);
    connection->Close();
    // Closing twice must be harmless, and the object must still be able to open again afterwards.
    connection->Close();
    EXPECT_FALSE(connection->Connected());
    connection->Open();
    EXPECT_TRUE(connection->Connected());
}

TEST_F(ConnectionTest, WrongPasswordFailsWithoutShowingThePassword)
{
    // An unusual text, so that finding it in the error message could only mean that the password
    // leaked.
    const std::string password = "Z3-hasl0-nie-takie";
    Connection connection(QStringLiteral("Database1"));
    connection.Params() = ServerParams(database_, password);
    try {
        connection.Open();
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.ErrorCode(), 1045u);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Błąd MySQL 1045: "))) << e.what();
        EXPECT_FALSE(e.Message().contains(QString::fromStdString(password))) << e.what();
    }
    EXPECT_FALSE(connection.Connected());
}

TEST_F(ConnectionTest, BadPortCharacterSetOrNameFailsBeforeConnecting)
{
    struct Case {
        const char* param;
        const char* message;
    };
    // A name would reach the server with '?' in place of the letter, and
    // might name another database.
    const std::vector<Case> cases = {
        {"Port=70000", "Nieprawidłowy numer portu: 70000"},
        {"CharacterSet=utf8", "Nieobsługiwany zestaw znaków połączenia: utf8"},
        {"Server=serwer-ж", "Parametr połączenia Server zawiera znak, którego nie obsługuje kodowanie cp1250: ж"},
        {"Database=cel_ж", "Parametr połączenia Database zawiera znak, którego nie obsługuje kodowanie cp1250: ж"},
        {"User_Name=operator_😀",
         "Parametr połączenia User_Name zawiera znak, którego nie obsługuje kodowanie cp1250: 😀"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Connection connection(QStringLiteral("Database1"));
        connection.Params() = ServerParams(database_);
        const QString param = QString::fromUtf8(c.param);
        // Swaps the whole entry with the same key, so "Port=70000" replaces whatever "Port=..."
        // ServerParams gave. The key has to be in that list already: otherwise nothing is replaced
        // and the bad value is not tested.
        connection.Params().replaceInStrings(QRegularExpression("^" + param.section('=', 0, 0) + "=.*$"), param);
        try {
            connection.Open();
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            // The exact text shows that our own check refused the value, since a server error
            // would read "Błąd MySQL" and a number.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(ConnectionTest, ServerErrorKeepsItsNumberAndText)
{
    auto& connection = connection_;
    try {
        // The second argument asks for the result set; with false, as for the INSERTs, no rows are
        // wanted.
        connection->Execute("SELECT * FROM brak_tabeli", true);
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
        // The number must be readable on its own as well as in the message, so that callers need
        // not parse the text.
        EXPECT_EQ(e.ErrorCode(), 1146u);
        EXPECT_EQ(e.Message(), QStringLiteral("Błąd MySQL 1146: Table '%1.brak_tabeli' doesn't exist")
                                   .arg(QString::fromStdString(database_)));
        EXPECT_EQ(e.ClassName(), QStringLiteral("EDatabaseError"));
    }
}

TEST_F(ConnectionTest, OneTextIsOneStatement)
{
    auto& connection = connection_;
    EXPECT_THROW(connection->Execute("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)", false), EDatabaseError);
    // The text has to be refused as a whole: a count of 1 would mean that the first INSERT ran
    // before the error.
    EXPECT_EQ(Rows(), 0);
    // A result nobody asked for is consumed: the connection stays in step.
    connection->Execute("SELECT 1", false);
    EXPECT_EQ(connection->Execute("SELECT 2", true)->rows.size(), 1u);
}

TEST_F(ConnectionTest, CommitIsSeenByAnotherConnectionRollbackIsNot)
{
    auto& connection = connection_;
    EXPECT_FALSE(connection->InTransaction());
    connection->StartTransaction();
    EXPECT_TRUE(connection->InTransaction());
    connection->Execute("INSERT INTO t VALUES (1)", false);
    // The row exists inside the transaction but is not committed, so the other session must still
    // count 0.
    EXPECT_EQ(Rows(), 0);
    connection->Commit();
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Rows(), 1);

    connection->StartTransaction();
    connection->Execute("INSERT INTO t VALUES (2)", false);
    connection->Rollback();
    EXPECT_FALSE(connection->InTransaction());
    // Row 1 was committed earlier and stays; row 2 is gone with the rollback.
    EXPECT_EQ(Rows(), 1);
}

// InTransaction() is the connection's own record, so it must stay right when statements fail. A
// failed COMMIT keeps it set, since there is still something to roll back. A failed ROLLBACK
// clears it, and so does Close.
TEST_F(ConnectionTest, TransactionRecordFollowsFailures)
{
    auto& connection = connection_;
    StatementRecorder recorder;
    connection->AddObserver(&recorder);
    // Makes each statement starting with the given text fail until Disarm is called.
    const auto failOn = [&recorder](const char* statement) {
        recorder.FailOn(StatementRecorder::StartingWith(statement),
                        StatementRecorder::DatabaseError(QStringLiteral("wstrzyknięty błąd"), 2013),
                        StatementRecorder::Times::Always);
    };

    connection->StartTransaction();
    connection->Execute("INSERT INTO t VALUES (1)", false);
    // A second BEGIN would commit the open transaction behind our back.
    EXPECT_THROW(connection->StartTransaction(), Exception);
    // The refused call must leave the first transaction open, and the count of 0 below shows that
    // it was not committed on the way.
    EXPECT_TRUE(connection->InTransaction());
    EXPECT_EQ(Rows(), 0);

    failOn("COMMIT");
    EXPECT_THROW(connection->Commit(), EDatabaseError);
    EXPECT_TRUE(connection->InTransaction()) << "a failed commit leaves the transaction to roll back";

    failOn("ROLLBACK");
    EXPECT_THROW(connection->Rollback(), EDatabaseError);
    EXPECT_FALSE(connection->InTransaction());

    recorder.Disarm();
    // Sent to the server even though the record already says there is no transaction, because the
    // failed ROLLBACK may have left one open there. The count of 0 also shows that the failed
    // COMMIT had no effect.
    connection->Rollback();
    EXPECT_EQ(Rows(), 0);

    connection->StartTransaction();
    // Closing inside a transaction clears the record and sends no ROLLBACK of its own: the
    // expected list below ends with BEGIN.
    connection->Close();
    EXPECT_FALSE(connection->InTransaction());

    // The refused second StartTransaction is missing here, which proves that it was stopped before
    // anything was sent. The two ROLLBACKs are the failed one and the one after Disarm.
    const QList<QByteArray> expected = {"BEGIN", "INSERT INTO t VALUES (1)", "COMMIT", "ROLLBACK", "ROLLBACK", "BEGIN"};
    EXPECT_EQ(recorder.Sent(), expected);
    EXPECT_EQ(recorder.Ended(), static_cast<int>(expected.size())) << "after every statement, failed or not";
    // The recorder is a local while the connection belongs to the fixture and outlives it, so it
    // must be detached before it goes out of scope.
    connection->RemoveObserver(&recorder);
}

TEST_F(ConnectionTest, KilledConnectionIsNotReopenedBehindOurBack)
{
    auto& connection = connection_;
    connection->StartTransaction();
    connection->Execute("INSERT INTO t VALUES (1)", false);
    // Sent through the fixture's other session, which ends the tested connection from the server's
    // side while its transaction is open.
    db().Exec("KILL " + std::to_string(connection->ThreadId()));
    EXPECT_THROW(connection->Execute("INSERT INTO t VALUES (2)", false), EDatabaseError);
    // The second attempt matters most: after a silent reconnect it would succeed outside the lost
    // transaction, and row 3 would be stored on its own.
    EXPECT_THROW(connection->Execute("INSERT INTO t VALUES (3)", false), EDatabaseError);
    EXPECT_THROW(connection->Rollback(), EDatabaseError);
    // The rollback cannot reach the server, yet the record must be cleared. The server drops the
    // uncommitted row 1 itself when the session ends, hence the count of 0.
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Rows(), 0);
}

}  // namespace
}  // namespace harvoln
