#pragma once
// The one statement observer of the tests: records what a connection sends,
// puts a failure in the way of a chosen statement and notes facts about each
// statement.
//
//     test::StatementRecorder recorder;
//     recorder.FailOn(test::StatementRecorder::StartingWith("COMMIT"),
//                     test::StatementRecorder::DatabaseError(QStringLiteral("zerwane"), 2013));
//     connection.AddObserver(&recorder);
//     ... run ...
//     connection.RemoveObserver(&recorder);
//     EXPECT_EQ(recorder.Sent().last(), QByteArray("ROLLBACK"));
#include "dataaccess/StatementObserver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace harvoln::billing {
class RawDb;
}

namespace harvoln::test {

class StatementRecorder : public StatementObserver {
public:
    // Picks the statement to fail from its text and its number (from 1,
    // counted since the last Reset).
    using Match = std::function<bool(const QByteArray& statement, int number)>;
    // Done in place of sending the statement unharmed: raise a failure, or
    // break the connection and let the statement meet the broken one.
    using Fault = std::function<void(Connection& connection)>;
    // A fact about one statement; an empty text notes nothing.
    using Probe = std::function<QString(Connection& connection, const QByteArray& statement)>;

    enum class Times { Once, Always };
    // BeforeSending: after the observers added earlier (the window's wait
    // cursor) have seen the statement. AfterRunning: also after a failed
    // statement, so the connection may be gone.
    enum class Moment { BeforeSending, AfterRunning };

    static Match StartingWith(QByteArray text);
    static Match Containing(QByteArray text);
    static Match Numbered(int number);
    static Match Every();

    static Fault DatabaseError(QString message, unsigned errorCode);
    static Fault PlainFailure(QString message);
    // "KILL <thread id>" over the test's own connection, as an operator
    // or a server restart would end the session.
    static Fault KillFrom(billing::RawDb& killer);

    // Replaces the fault armed before. A fault struck Once is disarmed.
    void FailOn(Match match, Fault fault, Times times = Times::Once);
    void Disarm();

    // Statements a probe sends itself are neither recorded, probed nor
    // failed, so a probe may use the connection it watches.
    void SetProbe(Probe probe, Moment moment = Moment::AfterRunning);

    // Forgets what was sent, restarts the numbering and disarms the fault;
    // the probe stays.
    void Reset();

    // Every statement announced, failed ones included, in order.
    const QList<QByteArray>& Sent() const { return sent_; }
    // The same as UTF-8 texts without surrounding blanks.
    QStringList SentTexts() const;
    // One note per sent statement, empty where the probe said nothing.
    const QStringList& Notes() const { return notes_; }
    // "<statement>: <note>" for every statement with a note, the statement
    // cut to its first 200 bytes (batches run to megabytes).
    QStringList Noted() const;
    // Statements that reached their end, failed or not.
    int Ended() const { return ended_; }
    // How often the fault struck.
    int Faults() const { return faults_; }

    void BeforeStatement(Connection& connection, const QByteArray& statement) override;
    void AfterStatement(Connection& connection) override;

private:
    QString RunProbe(Connection& connection, const QByteArray& statement);

    Match match_;
    Fault fault_;
    Times times_ = Times::Once;
    Probe probe_;
    Moment moment_ = Moment::AfterRunning;
    bool probing_ = false;
    QList<QByteArray> sent_;
    QStringList notes_;
    int ended_ = 0;
    int faults_ = 0;
};

}  // namespace harvoln::test
