/*
 * Checks what a caller of the query helpers sees when a statement fails: the rewritten message
 * with its SQL and parameters, the help context that marks it, and the failures that must pass
 * unchanged. Tests run a helper through Caught and examine the exception it returns. Real failures
 * come from a table the server does not have; others are injected by an observer on the
 * connection. Several tests also check that no query stays owned by the connection after a
 * failure.
 */
#include "HelpersFixture.h"
#include "dataaccess/Exceptions.h"
#include "support/StatementRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace harvoln {
namespace {

// Adds two helpers to the connected fixture, which has already made Database point at the open
// connection.
class Messages : public test::HelpersTest {
protected:
    // Runs the call and returns the failure that leaves it.
    template <class Failure = Exception>
    Failure Caught(const std::function<void()>& call)
    {
        // The failure is returned as a copy of type Failure, so a derived exception keeps its
        // message but loses its own members. Name EDatabaseError when the error code is needed.
        try {
            call();
        } catch (const Failure& failure) {
            return failure;
        }
        // Outside the try, so a call that succeeds ends the test with an error and not with an
        // empty failure.
        throw std::logic_error("the call did not fail");
    }

    QString MissingTable() const
    {
        // The server puts the database name before the table, and the fixture's database supplies
        // it.
        return QStringLiteral("Błąd MySQL 1146: Table '%1.brak' doesn't exist").arg(QString::fromStdString(database_));
    }
};

using test::StatementRecorder;

TEST_F(Messages, FailingStatementWithParameters)
{
    // The SQL contains a bare line feed and one value contains quotes. Both must appear in the
    // message as they are, without conversion or escaping.
    const EDatabaseError e = Caught<EDatabaseError>([] {
        ExecQuery(QStringLiteral("insert into brak (a, b, c)\nvalues (:a, :b, :c)"),
                  {5, QStringLiteral("x \"y\""), 2.5});
    });
    EXPECT_EQ(e.Message(), QStringLiteral("Error in \"SqlHelpers -> Database1.ExecQuery\":\r\n"
                                          "    Error type: EDatabaseError\r\n"
                                          "    Error message:\r\n\r\n")
                               + MissingTable()
                               + QStringLiteral("\r\n\r\n    TFDQuery.SQL:\r\n\r\n"
                                                "insert into brak (a, b, c)\nvalues (:a, :b, :c)\r\n"
                                                "\r\n    SQL Params: \r\n"
                                                "\r\na [ftInteger] = \"5\""
                                                "\r\nb [ftString] = \"x \"y\"\""
                                                "\r\nc [ftFloat] = \"2.5\""
                                                "\r\n"));
    // This value marks a failure as rewritten, while the server's error code survives the
    // rewriting.
    EXPECT_EQ(e.HelpContext(), kRewrittenHelpContext);
    EXPECT_EQ(e.ErrorCode(), 1146u);
    // The failed query must be released on the way out, or it would stay with the connection.
    EXPECT_EQ(connection_->OwnedQueryCount(), 0u);
}

TEST_F(Messages, FailingStatementWithoutParametersEndsWithTheSql)
{
    // Without parameters the section for them is left out altogether, heading included.
    const EDatabaseError e = Caught<EDatabaseError>([] { OpenQuery(QStringLiteral("select * from brak")); });
    EXPECT_EQ(e.Message(), QStringLiteral("Error in \"SqlHelpers -> Database1.OpenQuery\":\r\n"
                                          "    Error type: EDatabaseError\r\n"
                                          "    Error message:\r\n\r\n")
                               + MissingTable()
                               + QStringLiteral("\r\n\r\n    TFDQuery.SQL:\r\n\r\nselect * from brak\r\n\r\n"));
    EXPECT_EQ(connection_->OwnedQueryCount(), 0u);
}

// The readers open their query through OpenQuery, which rewrites a failure first. Rewriting
// happens once, so the reader's name shows only when opening succeeded and the reading failed.
TEST_F(Messages, OpenFailuresAreReportedUnderOpenQueryReadFailuresUnderTheReader)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* routine;
        const char* type;
    };
    // In the last row the server returns 'x' without complaint and the conversion to a number
    // fails, so the type is Exception and not EDatabaseError.
    const std::vector<Case> cases = {
        {"GetAsString opening", [] { GetAsString(QStringLiteral("select * from brak")); }, "OpenQuery",
         "EDatabaseError"},
        {"GetAsInteger opening", [] { GetAsInteger(QStringLiteral("select * from brak"), {1}); }, "OpenQuery",
         "EDatabaseError"},
        {"QueryIsEmpty opening", [] { QueryIsEmpty(QStringLiteral("select * from brak"), {}); }, "OpenQuery",
         "EDatabaseError"},
        {"GetAsInteger reading", [] { GetAsInteger(QStringLiteral("select 'x'")); }, "GetAsInteger", "Exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Caught as the base class because the rows fail with different types; the real type is
        // read from the message text.
        const Exception e = Caught(c.call);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error in \"SqlHelpers -> Database1.%1\":\r\n"
                                                          "    Error type: %2\r\n")
                                               .arg(QString::fromUtf8(c.routine), QString::fromUtf8(c.type))))
            << e.what();
        EXPECT_EQ(e.HelpContext(), kRewrittenHelpContext);
        EXPECT_EQ(connection_->OwnedQueryCount(), 0u);
    }
}

TEST_F(Messages, FewerArgumentsFailListingTheRestAsUnknown)
{
    // One argument for three parameters: b and c stay unbound, and the error type is Exception,
    // not the EDatabaseError of a server failure.
    const Exception e = Caught([] { GetAsString(QStringLiteral("select :a, :b, :c"), {1}); });
    EXPECT_TRUE(e.Message().contains(QStringLiteral("    Error type: Exception\r\n"))) << e.what();
    EXPECT_TRUE(
        e.Message().endsWith(QStringLiteral("select :a, :b, :c\r\n"
                                            "\r\n    SQL Params: \r\n"
                                            "\r\na [ftInteger] = \"1\""
                                            "\r\nb [ftUnknown] = \"\""
                                            "\r\nc [ftUnknown] = \"\"\r\n")))
        << e.what();
}

// UpgradeException works on the exception being handled, so the calls have to stand inside a catch
// block.
TEST_F(Messages, RewriteWithoutQueryOnceAndOnlyForFailuresInFlight)
{
    // Starts with help context 7, to show that the mark replaces an earlier positive value.
    Exception e(QStringLiteral("pierwotny"), 7);
    try {
        throw e;
    } catch (...) {
        UpgradeException(QStringLiteral("R"), nullptr);
        UpgradeException(QStringLiteral("Inna"), nullptr);  // already rewritten: no change
        try {
            // Rethrows the same object, which makes the changes visible here. The copy in e
            // carries them out of the handler.
            throw;
        } catch (const Exception& inFlight) {
            e = inFlight;
        }
    }
    // Without a query the SQL heading remains and is followed by empty lines. "Inna" is absent
    // because the second call changed nothing.
    EXPECT_EQ(e.Message(), QStringLiteral("Error in \"SqlHelpers -> Database1.R\":\r\n"
                                          "    Error type: Exception\r\n"
                                          "    Error message:\r\n\r\npierwotny\r\n\r\n"
                                          "    TFDQuery.SQL:\r\n\r\n\r\n"));
    EXPECT_EQ(e.HelpContext(), kRewrittenHelpContext);

    // Nothing in flight: nothing to change, nothing to break.
    const QueryPtr query = MakeTempTQuery(QStringLiteral("select :a"), {1});
    // Called with no exception in flight, it has to return quietly.
    UpgradeException(QStringLiteral("R"), query.get());

    // Other failures pass unchanged.
    try {
        try {
            throw std::runtime_error("inny");
        } catch (...) {
            // A failure outside our exception classes has no facts to rewrite. The rethrow lets
            // the outer handler confirm its type and text.
            UpgradeException(QStringLiteral("R"), query.get());
            throw;
        }
    } catch (const std::runtime_error& other) {
        EXPECT_STREQ(other.what(), "inny");
    }
}

TEST_F(Messages, WithoutDatabaseTheHeadNamesNoComponent)
{
    // The component's name is taken from Database, so a null one leaves nothing before the dot in
    // ".ExecQuery". TearDown sets the same null again.
    Database = nullptr;
    const Exception e = Caught([] {
        try {
            throw EDatabaseError(QStringLiteral("x"), 1);
        } catch (...) {
            UpgradeException(QStringLiteral("ExecQuery"), nullptr);
            throw;
        }
    });
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error in \"SqlHelpers -> .ExecQuery\":\r\n"))) << e.what();
}

TEST_F(Messages, AbortAndMarkedFailuresKeepTheirMessages)
{
    struct Case {
        const char* what;
        std::function<void()> raise;
        int helpContext;
    };
    // A local subclass shows that the exemption goes by the EAbort base and not by the exact
    // class.
    struct EStop : EAbort {
        using EAbort::EAbort;
    };
    // Two ways to stay out of the rewriting: descent from EAbort, or help context -1. Both must
    // come through with the message and context they were thrown with.
    const std::vector<Case> cases = {
        {"EAbort", [] { throw EAbort(QStringLiteral("cisza")); }, 0},
        {"derived from EAbort", [] { throw EStop(QStringLiteral("cisza")); }, 0},
        {"help context -1", [] { throw Exception(QStringLiteral("cisza"), -1); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The failure before any statement reaches the server.
        StatementRecorder injector;
        // Every statement raises the row's failure. Capturing c by reference is sound because the
        // injector lives only within this turn of the loop.
        injector.FailOn(
            StatementRecorder::Every(), [&c](Connection&) { c.raise(); }, StatementRecorder::Times::Always);
        connection_->AddObserver(&injector);
        const Exception e = Caught([] { ExecQuery(QStringLiteral("select :a"), {1}); });
        // Taken off before the injector goes out of scope, since the connection was given its
        // address.
        connection_->RemoveObserver(&injector);
        EXPECT_EQ(e.Message(), QStringLiteral("cisza"));
        EXPECT_EQ(e.HelpContext(), c.helpContext);
        // Keeping the message does not change the clean-up: the query is released as for a
        // rewritten failure.
        EXPECT_EQ(connection_->OwnedQueryCount(), 0u);
    }
}

TEST_F(Messages, TransactionFailuresAreNotRewritten)
{
    StatementRecorder injector;
    // 2013 is MySQL's code for a connection lost during a query, here raised without breaking the
    // real one.
    injector.FailOn(StatementRecorder::Every(), StatementRecorder::DatabaseError(QStringLiteral("zerwane"), 2013),
                    StatementRecorder::Times::Always);
    connection_->AddObserver(&injector);
    const Exception e = Caught([] { StartTransaction(); });
    connection_->RemoveObserver(&injector);
    // The bare text shows that StartTransaction adds neither heading nor SQL, unlike ExecQuery.
    EXPECT_EQ(e.Message(), QStringLiteral("zerwane"));
    // A start that failed must not leave the connection believing that a transaction is open.
    EXPECT_FALSE(InTransaction());
}

}  // namespace
}  // namespace harvoln
