/*
 * Turns the record of a run into an indented JSON document and puts it on disk for its owner.
 * RunReportJson builds the object from the record, with small helpers that settle how a time, a
 * text or a number range looks and when it becomes null. WriteRunReport takes the finished bytes,
 * checks the folder and hands them to WritePrivateFile. The two share no state, and a failed write
 * comes back as a message for the operator, not as an exception.
 */
#include "RunReport.h"

#include "PrivateFile.h"
#include "sqlhelpers/VisibleText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace harvoln {

namespace {

QJsonValue Time(const QDateTime& time)
{
    // An invalid time, such as the end of a run that has none, becomes null. Valid ones are turned
    // to UTC, so reports from machines in different time zones compare directly.
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

// Every text of the report, names and messages from the server among them,
// with its control characters shown as codes: whoever prints a field (jq -r)
// gets no escape sequence.
QJsonValue Text(const QString& text)
{
    return ShowControlCharacters(text);
}

// Empty means "not there" in the record's fields, and null says so to a reader of the JSON, who
// need not tell "" from a missing value.
QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : Text(text);
}

// The object is there even when no number was given out; both ends are then null.
QJsonObject Range(const QString& first, const QString& last)
{
    return {{QStringLiteral("first"), TextOrNull(first)}, {QStringLiteral("last"), TextOrNull(last)}};
}

QJsonObject SummaryObject(const RunSummary& summary, bool withGroup)
{
    // The counts are cast to qint64 because QJsonValue has constructors for several number types,
    // and the cast settles which one is taken.
    QJsonArray tables;
    for (const TableGrowth& table : summary.tables)
        tables.append(QJsonObject{{QStringLiteral("table"), Text(table.table)},
                                  {QStringLiteral("what"), Text(table.what)},
                                  {QStringLiteral("added"), static_cast<qint64>(table.added)}});
    QJsonArray earlier;
    for (const EarlierMerge& merge : summary.earlierMerges)
        earlier.append(QJsonObject{{QStringLiteral("key"), merge.groupKey},
                                   {QStringLiteral("name"), Text(merge.groupName)},
                                   {QStringLiteral("customers"), static_cast<qint64>(merge.customers)}});
    QJsonObject object{
        {QStringLiteral("tables"), tables},
        {QStringLiteral("payments"), Range(summary.firstPaymentNumber, summary.lastPaymentNumber)},
        {QStringLiteral("requests"), Range(summary.firstRequestNumber, summary.lastRequestNumber)},
        {QStringLiteral("OffsetUser"), summary.OffsetUser},
        {QStringLiteral("earlierMerges"), earlier},
    };
    // A dry run's group was rolled back: its key names nothing.
    object.insert(QStringLiteral("group"),
                  withGroup ? QJsonValue(QJsonObject{{QStringLiteral("key"), summary.groupKey},
                                                     {QStringLiteral("name"), Text(summary.groupName)}})
                            : QJsonValue());
    return object;
}

}  // namespace

// Fields without a value mostly stay in the report as null, so a reader finds the same keys after
// a failed run; only "verification" is left out when there was none. QJsonObject keeps its keys
// sorted, so the order written here is not the order in the output.
QByteArray RunReportJson(const RunRecord& record)
{
    QJsonArray log;
    for (const QString& line : record.log)
        log.append(Text(line));
    // A port that is not a number, an empty one included, comes out as 0.
    const QJsonObject server{{QStringLiteral("host"), Text(record.host)},
                             {QStringLiteral("port"), record.port.toInt()},
                             {QStringLiteral("version"), TextOrNull(record.serverVersion)}};
    QJsonObject report{
        {QStringLiteral("program"), QStringLiteral("harvoln-merge")},
        {QStringLiteral("version"), QStringLiteral(HARVOLN_VERSION)},
        {QStringLiteral("started"), Time(record.started)},
        {QStringLiteral("ended"), Time(record.ended)},
        {QStringLiteral("server"), server},
        {QStringLiteral("source"), Text(record.source)},
        {QStringLiteral("target"), Text(record.target)},
        {QStringLiteral("user"), Text(record.user)},
        {QStringLiteral("dryRun"), record.dryRun},
        {QStringLiteral("outcome"), record.outcome},
        {QStringLiteral("exitCode"), record.exitCode},
        {QStringLiteral("log"), log},
        {QStringLiteral("summary"),
         record.summary ? QJsonValue(SummaryObject(*record.summary, record.outcome == QLatin1String("saved")))
                        : QJsonValue()},
        {QStringLiteral("failure"), TextOrNull(record.failure)},
    };
    // An empty difference gives agrees = true and difference = null, so the two fields cannot
    // contradict each other.
    if (record.verification) {
        QJsonArray tables;
        for (const auto& [table, difference] : record.verification->tables)
            tables.append(QJsonObject{{QStringLiteral("table"), table},
                                      {QStringLiteral("agrees"), difference.isEmpty()},
                                      {QStringLiteral("difference"), TextOrNull(difference)}});
        report.insert(QStringLiteral("verification"),
                      QJsonObject{{QStringLiteral("group"),
                                   QJsonObject{{QStringLiteral("key"), record.verification->groupKey},
                                               {QStringLiteral("name"), record.verification->groupName}}},
                                  {QStringLiteral("tables"), tables}});
    }
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// Returns an empty string on success, otherwise one line to show the operator.
QString WriteRunReport(const QString& path, const QByteArray& json)
{
    // Said in the operator's words before the system says it in its own
    // ("Path not found.", "No such file or directory").
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // isDir is false both for a missing folder and for a file of that name, so exists picks the
    // wording. The arguments go into one arg call, which fills all places at once; chained calls
    // would take a "%2" inside the path for a place to fill.
    if (!folder.isDir())
        return QStringLiteral("nie mogę zapisać raportu %1: %2 %3")
            .arg(path, folder.exists() ? QStringLiteral("to nie jest folder:") : QStringLiteral("nie ma folderu"),
                 QDir::toNativeSeparators(folder.filePath()));
    const std::optional<PrivateWriteFailure> failure = WritePrivateFile(path, json);
    if (!failure)
        return QString();
    // restricting tells a failure to limit the file's rights from a failure to write it, and the
    // operator reads a different sentence for each.
    return (failure->restricting ? QStringLiteral("nie mogę ograniczyć praw raportu %1: %2")
                                 : QStringLiteral("nie mogę zapisać raportu %1: %2"))
        .arg(path, failure->reason);
}

}  // namespace harvoln
