// Who may read and change the files that hold a password or a run's
// record: POSIX file modes (Windows guards them with access lists).
#include "OptionFile.h"
#include "RunReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace harvoln::tooltest {
namespace {

// Each file is written first and given its mode afterwards, then read once. The write bit for
// others decides whether it is used: 0602 is ignored although it holds no password, while 0660 is
// read with a warning. The read bits matter just where a password stands: 0644 warns with one and
// stays silent without.
TEST(OptionFileTest, FileOthersCanChangeIsIgnoredAndAReadablePasswordWarned)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        // Also the file's name with its blanks made underscores, so two cases must not share it.
        const char* name;
        mode_t mode;
        const char* text;
        // Whether the file's values are taken, seen by its user: every text sets one, so an absent
        // user means the file was ignored.
        bool used;
        const char* warning;  // "" for none
    } cases[] = {
        {"owner only", 0600, "[client]\nuser=jan\npassword=tajne\n", true, ""},
        {"read only for the owner", 0400, "[client]\nuser=jan\npassword=tajne\n", true, ""},
        {"password readable by the group", 0640, "[client]\nuser=jan\npassword=tajne\n", true, "chmod 600"},
        {"password readable by all", 0644, "[client]\nuser=jan\npassword=tajne\n", true, "chmod 600"},
        {"readable by all without a password", 0644, "[client]\nuser=jan\n", true, ""},
        {"writable by the group", 0660, "[client]\nuser=jan\n", true, "chmod g-w"},
        {"writable by all", 0666, "[client]\nuser=jan\npassword=tajne\n", false, "pominięty"},
        {"writable by all, not readable", 0602, "[client]\nuser=jan\n", false, "pominięty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        {
            // The inner block closes the file, which flushes QFile's buffer before the mode is set
            // and the file is read.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        // Set by chmod since the mode a new file gets is cut by the umask. It has to follow the
        // writing: at 0400 an ordinary account could no longer open the file for it.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);

        const OptionFile read = ReadOptionFile(path, true);

        // An ignored file is no failure: problem stays empty for 0666 too, and just the missing
        // values and the warning tell of it.
        EXPECT_EQ(read.problem, QString());
        EXPECT_EQ(read.values.user.has_value(), c.used);
        if (*c.warning == '\0') {
            EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join('\n').toStdString();
        } else {
            // Stops this test before warnings[0] is read from an empty list.
            ASSERT_EQ(read.warnings.size(), 1);
            EXPECT_TRUE(read.warnings[0].contains(QString::fromUtf8(c.warning))) << read.warnings[0].toStdString();
            EXPECT_TRUE(read.warnings[0].contains(path)) << read.warnings[0].toStdString();
            // The warning names the path but must not repeat the password that it warns about.
            EXPECT_FALSE(read.warnings[0].contains(QStringLiteral("tajne")));
        }
    }
}

// Covers both ways a report comes to be: over a file that others may read and write, whose 0666
// must not survive, and under a name not yet taken, where the umask must not decide.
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

    // An empty string means the report was written; otherwise the string says why not.
    EXPECT_EQ(WriteRunReport(path, "{}\n"), QString());

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type and keeps the set-id and sticky bits beside the permissions, so
    // none of those may be set either.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const QString fresh = folder.filePath(QStringLiteral("nowy.json"));
    EXPECT_EQ(WriteRunReport(fresh, "{}\n"), QString());
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(OptionFileTest, FileOfAnotherAccountIsReadWithAWarning)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("cudzy.cnf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[client]\nuser=jan\n");
    }
    // 0644 without a password gives no warning by itself, as the table above shows, so the single
    // warning expected below can come from the owner alone.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // The tests run as root, who may give the file away.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0) << "not run as root";

    const OptionFile read = ReadOptionFile(path, true);

    // Comparing the optional with a value fails when it is empty, so this also shows that the file
    // was used.
    EXPECT_EQ(read.values.user, QStringLiteral("jan"));
    ASSERT_EQ(read.warnings.size(), 1);
    EXPECT_TRUE(read.warnings[0].contains(QStringLiteral("innego konta"))) << read.warnings[0].toStdString();
}

// What someone else may have put under the report's name in a shared
// folder: never written into, never followed, never waited on.
TEST(RunReportTest, WhatIsPlantedUnderItsNameIsReplacedOrRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString elsewhere = folder.filePath(QStringLiteral("cudzy.txt"));
    enum class Planted { File, FileOfAnotherAccount, Link, Fifo, Folder };
    const struct {
        const char* name;
        Planted planted;
        // False where the name must be left as it is and the returned text has to name the path.
        bool written;
    } cases[] = {
        {"file others may read", Planted::File, true},
        {"file of another account", Planted::FileOfAnotherAccount, true},
        {"link to another file", Planted::Link, true},
        {"FIFO", Planted::Fifo, false},
        {"folder", Planted::Folder, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("raport%1.json").arg(++number));
        const QByteArray name = QFile::encodeName(path);
        {
            // Written anew for each case. All cases share this file while each has its own report
            // name, so nothing planted earlier stands in the way.
            QFile other(elsewhere);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
            other.write("cudze");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
        switch (c.planted) {
            case Planted::File:
            case Planted::FileOfAnotherAccount:
                // A hard link is a second name for the same file. A report written in place would
                // therefore change the text read through elsewhere, and the chown below gives away
                // both names at once.
                ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
                if (c.planted == Planted::FileOfAnotherAccount) {
                    ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0) << "not run as root";
                }
                break;
            case Planted::Link:
                // Opening this name for writing would follow the link and overwrite elsewhere.
                ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
                break;
            case Planted::Fifo:
                ASSERT_EQ(::mkfifo(name.constData(), 0666), 0);
                break;
            case Planted::Folder:
                ASSERT_EQ(::mkdir(name.constData(), 0777), 0);
                break;
        }

        // A FIFO opened for writing would block here for ever.
        const QString problem = WriteRunReport(path, "{}\n");

        // The planted file (a hard link or a link's target) still holds
        // what its owner wrote, and only its owner's rights.
        QFile other(elsewhere);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), QByteArray("cudze"));
        if (!c.written) {
            EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
            // The FIFO or folder is still there, so the checks of a written report don't apply;
            // opening the FIFO to read would wait for a writer.
            continue;
        }
        EXPECT_EQ(problem, QString());
        struct stat status {};
        // lstat looks at the name itself: with stat, a link left in place would pass as the
        // regular file it points to.
        ASSERT_EQ(::lstat(name.constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        // The second case's file was given away, so this holds for it just when a new file took
        // its place.
        EXPECT_EQ(status.st_uid, ::geteuid());
        QFile report(path);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        EXPECT_EQ(report.readAll(), QByteArray("{}\n"));
    }
    // No temporary file left behind.
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .filter(QStringLiteral(".json.")),
              QStringList());
}

}  // namespace
}  // namespace harvoln::tooltest
