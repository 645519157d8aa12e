// The run's JSON record as written, without a server.
#include "RunReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harvoln::tooltest {
namespace {

// Builds a run's record by hand and checks the JSON that RunReportJson makes of it and the file
// that WriteRunReport puts on disk. Record gives a fresh record with a summary but without an
// outcome or failure, and the JSON tests change only the fields they are about. The JSON is parsed
// back to compare values, while its raw bytes are searched where the spelling counts, as with
// escapes and UTF-8. WriteRunReport answers with an empty string on success and otherwise with a
// sentence for the operator, so its tests compare that answer and then look at the disk.
RunRecord Record()
{
    RunRecord record;
    // Fixed UTC times with milliseconds keep the expected text independent of the machine's time
    // zone: three seconds after 13:20:01.123 is 13:20:04.123Z.
    record.started = QDateTime(QDate(2026, 12, 16), QTime(13, 20, 1, 123), Qt::UTC);
    record.ended = record.started.addSecs(3);
    record.host = QStringLiteral("10.0.0.5");
    record.port = QStringLiteral("3307");
    record.serverVersion = QStringLiteral("10.11.6-MariaDB");
    record.source = QStringLiteral("źródło");
    record.target = QStringLiteral("cel");
    record.user = QStringLiteral("jan");
    // The second line is a null string; it must still take its place in the log, which is why two
    // entries are expected.
    record.log = {QStringLiteral("Start transakcji"), QString()};
    RunSummary summary;
    summary.tables = {{QStringLiteral("Userdb"), QStringLiteral("klienci"), 40}};
    // Only payment numbers are filled in. The request numbers stay unset, so that the report has
    // to show them as null.
    summary.firstPaymentNumber = QStringLiteral("1/12/2026");
    summary.lastPaymentNumber = QStringLiteral("9/12/2026");
    summary.OffsetUser = 500;
    summary.groupKey = 12;
    summary.groupName = QStringLiteral("#FUZJA 2026");
    summary.earlierMerges = {{7, QStringLiteral("#FUZJA 2025"), 200}};
    record.summary = summary;
    return record;
}

TEST(RunReportTest, FieldsByHowTheRunEnded)
{
    // An empty failure stands for null in the report. The dry run has the same summary as the
    // saved run, group 12 included, yet its group must come out as null.
    const struct {
        const char* name;
        const char* outcome;
        bool dryRun;
        bool withSummary;
        const char* failure;
        bool group;  // this run's group in the summary
    } cases[] = {
        {"saved", "saved", false, true, "", true},
        {"dry run", "dry-run", true, true, "", false},
        {"failed", "not-saved", false, false, "Błąd serwera", false},
        {"unknown", "unknown", false, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord record = Record();
        record.outcome = QString::fromUtf8(c.outcome);
        record.dryRun = c.dryRun;
        record.failure = QString::fromUtf8(c.failure);
        if (!c.withSummary)
            record.summary.reset();

        // Text that is not valid JSON would give an empty object here, so the checks below would
        // fail rather than crash.
        const QJsonObject report = QJsonDocument::fromJson(RunReportJson(record)).object();

        EXPECT_EQ(report["program"].toString(), QStringLiteral("harvoln-merge"));
        EXPECT_EQ(report["started"].toString(), QStringLiteral("2026-12-16T13:20:01.123Z"));
        EXPECT_EQ(report["ended"].toString(), QStringLiteral("2026-12-16T13:20:04.123Z"));
        EXPECT_EQ(report["server"]["host"].toString(), QStringLiteral("10.0.0.5"));
        // The record holds the port as text, but toInt() gives 0 for a JSON string, so this passes
        // only when the port is written as a number.
        EXPECT_EQ(report["server"]["port"].toInt(), 3307);
        EXPECT_EQ(report["server"]["version"].toString(), QStringLiteral("10.11.6-MariaDB"));
        EXPECT_EQ(report["source"].toString(), QStringLiteral("źródło"));
        EXPECT_EQ(report["dryRun"].toBool(), c.dryRun);
        EXPECT_EQ(report["outcome"].toString(), QString::fromUtf8(c.outcome));
        EXPECT_EQ(report["log"].toArray().size(), 2);
        // A key that is left out reads as undefined, not null, so a run without a failure must
        // still write the key with null.
        EXPECT_EQ(report["failure"].isNull(), *c.failure == '\0');
        EXPECT_EQ(report["summary"].isNull(), !c.withSummary);
        if (!c.withSummary)
            continue;
        const QJsonValue summary = report["summary"];
        EXPECT_EQ(summary["tables"][0]["added"].toInt(), 40);
        EXPECT_EQ(summary["payments"]["last"].toString(), QStringLiteral("9/12/2026"));
        EXPECT_TRUE(summary["requests"]["first"].isNull());
        EXPECT_EQ(summary["OffsetUser"].toInt(), 500);
        EXPECT_EQ(summary["group"].isNull(), !c.group);
        if (c.group) {
            EXPECT_EQ(summary["group"]["name"].toString(), QStringLiteral("#FUZJA 2026"));
        }
        EXPECT_EQ(summary["earlierMerges"][0]["customers"].toInt(), 200);
    }
}

// Names and messages from the server reach whoever prints a field of the
// report (jq -r) with their control characters as codes.
TEST(RunReportTest, ControlCharactersOfItsTextsAreShownAsCodes)
{
    RunRecord record = Record();
    record.target = QStringLiteral("cel\x01");
    record.log = {QStringLiteral("Grupa #FUZJA\x1b[2J")};
    record.failure = QStringLiteral("zły\rdobry");
    record.summary->groupName = QStringLiteral("#FUZJA\x1b]0;x\a");
    // The character 0x9b is joined on separately because a hex escape takes all the hex digits
    // that follow: "\x9b2J" would be read as the single character 0x9b2 and then J.
    record.summary->earlierMerges = {{7, QStringLiteral("#FUZJA") + QChar(0x9b) + QStringLiteral("2J"), 200}};
    // The group is reported only for a saved run, and its name is one of the texts checked here.
    record.outcome = QStringLiteral("saved");

    const QByteArray json = RunReportJson(record);
    const QJsonObject report = QJsonDocument::fromJson(json).object();

    EXPECT_FALSE(json.contains("\\u00")) << json.toStdString();
    EXPECT_EQ(report["target"].toString(), QStringLiteral("cel\\x01"));
    EXPECT_EQ(report["log"][0].toString(), QStringLiteral("Grupa #FUZJA\\x1b[2J"));
    EXPECT_EQ(report["failure"].toString(), QStringLiteral("zły\\x0ddobry"));
    EXPECT_EQ(report["summary"]["group"]["name"].toString(), QStringLiteral("#FUZJA\\x1b]0;x\\x07"));
    EXPECT_EQ(report["summary"]["earlierMerges"][0]["name"].toString(), QStringLiteral("#FUZJA\\x9b2J"));
}

TEST(RunReportTest, FileIsReplacedWholeAndAMissingFolderIsNamed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("raport.json"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Far longer than the three bytes written next, so any rest of the old content would show
        // up when the file is read back. The block closes this file before it is replaced.
        old.write(QByteArray(10000, 'x'));
    }

    EXPECT_EQ(WriteRunReport(path, "{}\n"), QString());

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("{}\n"));
}

// A folder that is not there is named in the operator's words, not the
// system's ("Path not found.", "No such file or directory").
TEST(RunReportTest, FolderThatIsNotThereIsNamedInOneLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // Opening it for writing is enough to create an empty file, which then stands where the
        // third case expects a folder.
        QFile file(folder.filePath(QStringLiteral("plik")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The report's path is repeated as it was passed in, the folder's with native separators. For
    // a/b/raport.json the folder named is the whole a/b, not just a, the first one missing.
    const struct {
        const char* name;
        QString path;
        QString said;
    } cases[] = {
        {"missing folder", folder.filePath(QStringLiteral("brak/raport.json")),
         QStringLiteral("nie mogę zapisać raportu %1: nie ma folderu %2")
             .arg(folder.filePath(QStringLiteral("brak/raport.json")),
                  QDir::toNativeSeparators(folder.filePath(QStringLiteral("brak"))))},
        {"missing folders", folder.filePath(QStringLiteral("a/b/raport.json")),
         QStringLiteral("nie mogę zapisać raportu %1: nie ma folderu %2")
             .arg(folder.filePath(QStringLiteral("a/b/raport.json")),
                  QDir::toNativeSeparators(folder.filePath(QStringLiteral("a/b"))))},
        {"a file in the folder's place", folder.filePath(QStringLiteral("plik/raport.json")),
         QStringLiteral("nie mogę zapisać raportu %1: to nie jest folder: %2")
             .arg(folder.filePath(QStringLiteral("plik/raport.json")),
                  QDir::toNativeSeparators(folder.filePath(QStringLiteral("plik"))))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteRunReport(c.path, "{}").toStdString(), c.said.toStdString());
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
}

// Polish letters as UTF-8, as an editor (Notepad) shows them, not as JSON's
// \u escapes; still JSON.
TEST(RunReportTest, PolishLettersAreWrittenAsUtf8)
{
    RunRecord record = Record();
    record.log = {QStringLiteral("Podłączenie do żródlowej OK")};
    record.failure = QStringLiteral("Zażółć gęślą jaźń");

    const QByteArray json = RunReportJson(record);

    QJsonParseError error{};
    const QJsonObject report = QJsonDocument::fromJson(json, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_TRUE(json.contains("\"Podłączenie do żródlowej OK\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"Zażółć gęślą jaźń\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"źródło\"")) << json.toStdString();
    EXPECT_FALSE(json.contains("\\u")) << json.toStdString();
    EXPECT_EQ(report["failure"].toString(), QStringLiteral("Zażółć gęślą jaźń"));
}

}  // namespace
}  // namespace harvoln::tooltest
