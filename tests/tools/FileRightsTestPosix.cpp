// Who may read and change the files that hold a password or a run's
// record: POSIX file modes (Windows guards them with access lists).
#include "OptionFile.h"
#include "RunReport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace harvoln::tooltest {
namespace {

TEST(OptionFileTest, FileOthersCanChangeIsIgnoredAndAReadablePasswordWarned)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* name;
        mode_t mode;
        const char* text;
        bool used;
        const char* warning;  // "" for none
    } cases[] = {
        {"owner only", 0600, "[client]\nuser=jan\npassword=tajne\n", true, ""},
        {"read only for the owner", 0400, "[client]\nuser=jan\npassword=tajne\n", true, ""},
        {"password readable by the group", 0640, "[client]\nuser=jan\npassword=tajne\n", true, "chmod 600"},
        {"password readable by all", 0644, "[client]\nuser=jan\npassword=tajne\n", true, "chmod 600"},
        {"readable by all without a password", 0644, "[client]\nuser=jan\n", true, ""},
        {"writable by the group", 0660, "[client]\nuser=jan\n", true, ""},
        {"writable by all", 0666, "[client]\nuser=jan\npassword=tajne\n", false, "pominięty"},
        {"writable by all, not readable", 0602, "[client]\nuser=jan\n", false, "pominięty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);

        const OptionFile read = ReadOptionFile(path, true);

        EXPECT_EQ(read.problem, QString());
        EXPECT_EQ(read.values.user.has_value(), c.used);
        if (*c.warning == '\0') {
            EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join('\n').toStdString();
        } else {
            ASSERT_EQ(read.warnings.size(), 1);
            EXPECT_TRUE(read.warnings[0].contains(QString::fromUtf8(c.warning))) << read.warnings[0].toStdString();
            EXPECT_TRUE(read.warnings[0].contains(path)) << read.warnings[0].toStdString();
            EXPECT_FALSE(read.warnings[0].contains(QStringLiteral("tajne")));
        }
    }
}

TEST(RunReportTest, FileIsTheOwnersAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("raport.json"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);

    EXPECT_EQ(WriteRunReport(path, "{}\n"), QString());

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const QString fresh = folder.filePath(QStringLiteral("nowy.json"));
    EXPECT_EQ(WriteRunReport(fresh, "{}\n"), QString());
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace harvoln::tooltest
