#include "RunReport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace harvoln {

namespace {

QJsonValue Time(const QDateTime& time)
{
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonObject Range(const QString& first, const QString& last)
{
    return {{QStringLiteral("first"), TextOrNull(first)}, {QStringLiteral("last"), TextOrNull(last)}};
}

QJsonObject SummaryObject(const RunSummary& summary, bool withGroup)
{
    QJsonArray tables;
    for (const TableGrowth& table : summary.tables)
        tables.append(QJsonObject{{QStringLiteral("table"), table.table},
                                  {QStringLiteral("what"), table.what},
                                  {QStringLiteral("added"), static_cast<qint64>(table.added)}});
    QJsonArray earlier;
    for (const EarlierMerge& merge : summary.earlierMerges)
        earlier.append(QJsonObject{{QStringLiteral("key"), merge.groupKey},
                                   {QStringLiteral("name"), merge.groupName},
                                   {QStringLiteral("customers"), static_cast<qint64>(merge.customers)}});
    QJsonObject object{
        {QStringLiteral("tables"), tables},
        {QStringLiteral("payments"), Range(summary.firstPaymentNumber, summary.lastPaymentNumber)},
        {QStringLiteral("requests"), Range(summary.firstRequestNumber, summary.lastRequestNumber)},
        {QStringLiteral("OffsetUser"), summary.OffsetUser},
        {QStringLiteral("earlierMerges"), earlier},
    };
    // A dry run's group was rolled back: its key names nothing.
    object.insert(QStringLiteral("group"), withGroup
                                               ? QJsonValue(QJsonObject{{QStringLiteral("key"), summary.groupKey},
                                                                        {QStringLiteral("name"), summary.groupName}})
                                               : QJsonValue());
    return object;
}

}  // namespace

QByteArray RunReportJson(const RunRecord& record)
{
    const QJsonObject server{{QStringLiteral("host"), record.host},
                             {QStringLiteral("port"), record.port.toInt()},
                             {QStringLiteral("version"), TextOrNull(record.serverVersion)}};
    const QJsonObject report{
        {QStringLiteral("program"), QStringLiteral("harvoln-merge")},
        {QStringLiteral("version"), QStringLiteral(HARVOLN_VERSION)},
        {QStringLiteral("started"), Time(record.started)},
        {QStringLiteral("ended"), Time(record.ended)},
        {QStringLiteral("server"), server},
        {QStringLiteral("source"), record.source},
        {QStringLiteral("target"), record.target},
        {QStringLiteral("user"), record.user},
        {QStringLiteral("dryRun"), record.dryRun},
        {QStringLiteral("outcome"), record.outcome},
        {QStringLiteral("exitCode"), record.exitCode},
        {QStringLiteral("log"), QJsonArray::fromStringList(record.log)},
        {QStringLiteral("summary"),
         record.summary ? QJsonValue(SummaryObject(*record.summary, record.outcome == QLatin1String("saved")))
                        : QJsonValue()},
        {QStringLiteral("failure"), TextOrNull(record.failure)},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

QString WriteRunReport(const QString& path, const QByteArray& json)
{
#ifdef _WIN32
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("nie mogę zapisać raportu %1: %2").arg(path, file.errorString());
    return QString();
#else
    const QByteArray local = QFile::encodeName(path);
    const auto failed = [&](const char* what) {
        return QString::fromUtf8(what).arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    };
    // Created for the owner alone; an existing file loses what others could
    // do with it before anything is written into it.
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed("nie mogę zapisać raportu %1: %2");
    QString problem;
    if (::fchmod(fd, 0600) != 0)
        problem = failed("nie mogę ograniczyć praw raportu %1: %2");
    qsizetype written = 0;
    while (problem.isEmpty() && written < json.size()) {
        const ssize_t n = ::write(fd, json.constData() + written, static_cast<std::size_t>(json.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            problem = failed("nie mogę zapisać raportu %1: %2");
        else
            written += n;
    }
    if (::close(fd) != 0 && problem.isEmpty())
        problem = failed("nie mogę zapisać raportu %1: %2");
    return problem;
#endif
}

}  // namespace harvoln
