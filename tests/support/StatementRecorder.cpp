/*
 * Keeps a log of a connection's statements and can disturb them on the way. BeforeStatement files
 * the text together with a note and then runs the armed fault if its match accepts the statement;
 * AfterStatement counts the end and may fill in the note. sent_ and notes_ grow together, so one
 * index serves both. While a probe runs, probing_ makes both hooks ignore the statements it sends
 * itself.
 */
#include "support/StatementRecorder.h"

#include "billing/RawDb.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"

#include <exception>
#include <string>
#include <utility>

namespace harvoln::test {

StatementRecorder::Match StatementRecorder::StartingWith(QByteArray text)
{
    return [text = std::move(text)](const QByteArray& statement, int) { return statement.startsWith(text); };
}

StatementRecorder::Match StatementRecorder::Containing(QByteArray text)
{
    return [text = std::move(text)](const QByteArray& statement, int) { return statement.contains(text); };
}

StatementRecorder::Match StatementRecorder::Numbered(int number)
{
    return [number](const QByteArray&, int n) { return n == number; };
}

StatementRecorder::Match StatementRecorder::Every()
{
    return [](const QByteArray&, int) { return true; };
}

StatementRecorder::Fault StatementRecorder::DatabaseError(QString message, unsigned errorCode)
{
    return [message = std::move(message), errorCode](Connection&) { throw EDatabaseError(message, errorCode); };
}

StatementRecorder::Fault StatementRecorder::PlainFailure(QString message)
{
    return [message = std::move(message)](Connection&) { throw Exception(message); };
}

StatementRecorder::Fault StatementRecorder::KillFrom(billing::RawDb& killer)
{
    // The killer is held by reference and must outlive the armed fault. The thread id is read when
    // the fault strikes, not when it is armed.
    return [&killer](Connection& connection) { killer.Exec("KILL " + std::to_string(connection.ThreadId())); };
}

void StatementRecorder::FailOn(Match match, Fault fault, Times times)
{
    match_ = std::move(match);
    fault_ = std::move(fault);
    times_ = times;
}

void StatementRecorder::Disarm()
{
    match_ = nullptr;
    fault_ = nullptr;
}

void StatementRecorder::SetProbe(Probe probe, Moment moment)
{
    probe_ = std::move(probe);
    moment_ = moment;
}

void StatementRecorder::Reset()
{
    Disarm();
    sent_.clear();
    notes_.clear();
    ended_ = 0;
    faults_ = 0;
}

QStringList StatementRecorder::SentTexts() const
{
    QStringList texts;
    for (const QByteArray& statement : sent_)
        texts << QString::fromUtf8(statement).trimmed();
    return texts;
}

QStringList StatementRecorder::Noted() const
{
    QStringList noted;
    for (qsizetype i = 0; i < sent_.size(); ++i) {
        if (!notes_[i].isEmpty())
            noted << QString::fromUtf8(sent_[i].left(200)) + QStringLiteral(": ") + notes_[i];
    }
    return noted;
}

void StatementRecorder::BeforeStatement(Connection& connection, const QByteArray& statement)
{
    if (probing_)
        return;
    sent_.append(statement);
    // Appended even when empty, to keep notes_ in step with sent_; for AfterRunning it is a
    // placeholder that AfterStatement overwrites.
    notes_.append(moment_ == Moment::BeforeSending ? RunProbe(connection, statement) : QString());
    // The statement is already in sent_, so the size is its number from 1: Numbered(3) strikes
    // when the third one is appended.
    if (!match_ || !match_(statement, static_cast<int>(sent_.size())))
        return;
    ++faults_;
    // Kept past Disarm: the fault may be the last owner of what it captured.
    const Fault fault = fault_;
    // Disarmed before the fault runs, because the fault may throw; a ROLLBACK sent afterwards then
    // goes through.
    if (times_ == Times::Once)
        Disarm();
    fault(connection);
}

void StatementRecorder::AfterStatement(Connection& connection)
{
    if (probing_)
        return;
    ++ended_;
    // A Reset between the two hooks empties both lists, and then there is no last note to write
    // to.
    if (moment_ == Moment::AfterRunning && !sent_.isEmpty())
        notes_.last() = RunProbe(connection, sent_.last());
}

// Runs inside the connection's observer scope, whose end must not throw:
// a failing probe leaves a note instead.
QString StatementRecorder::RunProbe(Connection& connection, const QByteArray& statement)
{
    if (!probe_)
        return {};
    // Every exception is caught below, so the flag is cleared again on each path; left set, it
    // would stop all further recording.
    probing_ = true;
    QString note;
    try {
        note = probe_(connection, statement);
    } catch (const Exception& e) {
        note = QStringLiteral("probe failed: ") + e.Message();
    } catch (const std::exception& e) {
        note = QStringLiteral("probe failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        note = QStringLiteral("probe failed");
    }
    probing_ = false;
    return note;
}

}  // namespace harvoln::test
