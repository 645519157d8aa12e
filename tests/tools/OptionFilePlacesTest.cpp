// Which option files are read, in which order, from the folders each
// system gives (this system's own: OptionFilePlacesTestWindows.cpp).
#include "OptionFilePlaces.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace harvoln::tooltest {
namespace {

// "path" for a file that may be missing, "path!" for one that must be there.
QStringList Shown(const std::vector<OptionFilePlace>& places)
{
    QStringList shown;
    // The order of the places is kept and repeats are not folded, so a file listed twice or out of
    // turn makes the comparison fail.
    for (const OptionFilePlace& place : places)
        shown << place.path + (place.named ? QStringLiteral("!") : QString());
    return shown;
}

// Each row passes one set of folders and options to OptionFilePlaces and compares the whole list
// it gives, marks included. The folders are made up, so the Windows rules are checked on Linux
// too, and the other way round.
TEST(OptionFilePlacesTest, FilesInTheOrderTheMysqlClientReadsThem)
{
    // The second folder already ends in a backslash and the others do not: the expected paths have
    // exactly one between folder and file, as in C:\my.ini.
    const OptionFileFolders windows{
        {QStringLiteral("C:\\WINDOWS"), QStringLiteral("C:\\"), QStringLiteral("C:\\Program Files\\HARVOLN")},
        QStringLiteral("C:\\Users\\jan\\.my.cnf"),
        QLatin1Char('\\')};
    // Folder by folder, my.ini before my.cnf. The rows add the extra file and the user's file
    // after these six.
    const QStringList windowsSystem = {
        QStringLiteral("C:\\WINDOWS\\my.ini"),
        QStringLiteral("C:\\WINDOWS\\my.cnf"),
        QStringLiteral("C:\\my.ini"),
        QStringLiteral("C:\\my.cnf"),
        QStringLiteral("C:\\Program Files\\HARVOLN\\my.ini"),
        QStringLiteral("C:\\Program Files\\HARVOLN\\my.cnf"),
    };
    // With no system folders the extra file comes first. When it is the user's own file, one entry
    // is left, and it keeps the mark of a file that must be there.
    const OptionFileFolders linux{{}, QStringLiteral("/home/jan/.my.cnf"), QLatin1Char('/')};
    const OptionFileFolders withoutHome{{}, QString(), QLatin1Char('/')};
    // The last two folders differ only in the case of the drive letter and count as one here, so
    // three folders give four files, not six. On Linux .MY.cnf and .my.cnf stay two files.
    const OptionFileFolders programInRoot{
        {QStringLiteral("C:\\Windows\\"), QStringLiteral("C:\\"), QStringLiteral("c:\\")},
        QString(),
        QLatin1Char('\\')};
    // An empty folder is passed over; joined to a file name it would give \my.ini, a path in the
    // root of the current drive.
    const OptionFileFolders noWindowsFolder{
        {QString(), QStringLiteral("C:\\"), QStringLiteral("D:\\HARVOLN")}, QString(), QLatin1Char('\\')};
    const QString extra = QStringLiteral("D:\\dodatkowy.cnf");
    const struct {
        const char* name;
        const OptionFileFolders& folders;
        bool noDefaults;
        // An empty {} in a row means the option was not given, which differs from an empty path.
        std::optional<QString> defaultsFile;
        std::optional<QString> extraFile;
        // The expected files as Shown writes them, with the exclamation mark where it applies.
        QStringList read;
    } cases[] = {
        {"Windows", windows, false, {}, {}, windowsSystem + QStringList{QStringLiteral("C:\\Users\\jan\\.my.cnf")}},
        {"Windows, the extra file before the user's",
         windows,
         false,
         {},
         extra,
         windowsSystem + QStringList{extra + QStringLiteral("!"), QStringLiteral("C:\\Users\\jan\\.my.cnf")}},
        {"Windows, --defaults-file alone",
         windows,
         false,
         QStringLiteral("D:\\jedyny.cnf"),
         extra,
         {QStringLiteral("D:\\jedyny.cnf!")}},
        {"Windows, --no-defaults", windows, true, {}, extra, {}},
        {"program in C:\\, read once",
         programInRoot,
         false,
         {},
         {},
         {QStringLiteral("C:\\Windows\\my.ini"), QStringLiteral("C:\\Windows\\my.cnf"), QStringLiteral("C:\\my.ini"),
          QStringLiteral("C:\\my.cnf")}},
        {"Windows folder unknown",
         noWindowsFolder,
         false,
         {},
         {},
         {QStringLiteral("C:\\my.ini"), QStringLiteral("C:\\my.cnf"), QStringLiteral("D:\\HARVOLN\\my.ini"),
          QStringLiteral("D:\\HARVOLN\\my.cnf")}},
        {"Linux", linux, false, {}, {}, {QStringLiteral("/home/jan/.my.cnf")}},
        {"Linux, the extra file first",
         linux,
         false,
         {},
         QStringLiteral("/tmp/x.cnf"),
         {QStringLiteral("/tmp/x.cnf!"), QStringLiteral("/home/jan/.my.cnf")}},
        {"Linux, the extra file is the user's",
         linux,
         false,
         {},
         QStringLiteral("/home/jan/.my.cnf"),
         {QStringLiteral("/home/jan/.my.cnf!")}},
        {"Linux, another case is another file",
         linux,
         false,
         {},
         QStringLiteral("/home/jan/.MY.cnf"),
         {QStringLiteral("/home/jan/.MY.cnf!"), QStringLiteral("/home/jan/.my.cnf")}},
        {"Linux without HOME", withoutHome, false, {}, {}, {}},
        {"Linux without HOME, --defaults-file",
         withoutHome,
         false,
         QStringLiteral("/tmp/x.cnf"),
         {},
         {QStringLiteral("/tmp/x.cnf!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Joined into one text, a mismatch prints as readable lines, one path in each.
        EXPECT_EQ(Shown(OptionFilePlaces(c.folders, c.noDefaults, c.defaultsFile, c.extraFile))
                      .join(QLatin1Char('\n'))
                      .toStdString(),
                  c.read.join(QLatin1Char('\n')).toStdString());
    }
}

}  // namespace
}  // namespace harvoln::tooltest
