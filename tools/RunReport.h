#pragma once
// The record of one run that --report writes for the operator's files: who
// merged what into what on which server, when, how it ended, its log and
// its summary. Never the password.
#include "merge/RunSummary.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace harvoln {

// What --verify found: per written table, what differs (empty: agrees).
struct VerificationRecord {
    int groupKey = 0;
    QString groupName;
    std::vector<std::pair<QString, QString>> tables;
};

struct RunRecord {
    QDateTime started;
    QDateTime ended;
    QString host;
    QString port;
    QString serverVersion;  // empty: never connected
    QString source;
    QString target;
    QString user;
    bool dryRun = false;
    QString outcome;  // saved, dry-run, not-saved, unknown
    int exitCode = 0;
    QStringList log;
    std::optional<RunSummary> summary;               // when the run got as far
    QString failure;                                 // empty: none
    std::optional<VerificationRecord> verification;  // of --verify
};

QByteArray RunReportJson(const RunRecord& record);

// Writes the report readable by its owner only, replacing a file of that
// name; the problem when it cannot.
QString WriteRunReport(const QString& path, const QByteArray& json);

}  // namespace harvoln
