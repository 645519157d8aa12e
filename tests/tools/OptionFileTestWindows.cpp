// Option files on Windows: where the program looks (the system's own
// folders, the program's, the user's profile) and which files it trusts,
// judged by their real access lists.
#include "OptionFile.h"
#include "OptionFilePlaces.h"

#include "support/OwnerOnly.h"
#include "support/ProgramOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

namespace harvoln::tooltest {
namespace {

// The account that runs the test, as SDDL names it.
std::wstring ThisAccount()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto user = std::make_unique<BYTE[]>(size);
    const bool read = size > 0 && ::GetTokenInformation(token, TokenUser, user.get(), size, &size);
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    if (!read || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &text))
        return std::wstring();
    const std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// Sets a file's access list from SDDL ("ME" for the test's account), not
// inherited. "" for no list at all: everyone may do everything.
bool SetAccessList(const QString& path, QString sddl)
{
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (sddl.isEmpty())
        return ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, nullptr, nullptr)
               == ERROR_SUCCESS;
    sddl.replace(QStringLiteral(";ME)"),
                 QStringLiteral(";") + QString::fromStdWString(ThisAccount()) + QStringLiteral(")"));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.toStdWString().c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD result = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

// The owner and access list the system keeps for a file, as SDDL: what a
// failing case shows.
std::string AccessListOf(const QString& path)
{
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return "(unreadable)";
    wchar_t* text = nullptr;
    std::string sddl = "(not as SDDL)";
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
        sddl = QString::fromWCharArray(text).toStdString();
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return sddl;
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

QString Wide(const wchar_t* text)
{
    return QString::fromWCharArray(text);
}

TEST(OptionFileTest, WindowsFoldersAreTheSystemsOwn)
{
    wchar_t windows[MAX_PATH + 1];
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
    wchar_t program[MAX_PATH + 1];
    ASSERT_GT(::GetModuleFileNameW(nullptr, program, MAX_PATH + 1), 0u);

    const OptionFileFolders folders = ThisSystemsOptionFileFolders();

    ASSERT_EQ(folders.systemFolders.size(), 3);
    EXPECT_EQ(folders.systemFolders[0].toStdString(), Wide(windows).toStdString());
    EXPECT_EQ(folders.systemFolders[0].compare(qEnvironmentVariable("WINDIR"), Qt::CaseInsensitive), 0)
        << qEnvironmentVariable("WINDIR").toStdString();
    EXPECT_EQ(folders.systemFolders[1], QStringLiteral("C:\\"));
    EXPECT_EQ(folders.systemFolders[2].toStdString(),
              QDir::toNativeSeparators(QFileInfo(Wide(program)).absolutePath()).toStdString());
    EXPECT_EQ(folders.userFile.toStdString(),
              (qEnvironmentVariable("USERPROFILE") + QStringLiteral("\\.my.cnf")).toStdString());
    EXPECT_EQ(folders.separator, QLatin1Char('\\'));
}

// Real access lists, as Windows keeps them, read back through the system's
// calls. Wine keeps an entry for a group (Users, Authenticated Users) or
// another account only now and then (it gave back the list its file mode
// makes instead: SYSTEM and the owner), so those are left to the table of
// AccessListTest.cpp; Everyone, the owner and SYSTEM it keeps.
TEST(OptionFileTest, FileAnyUserMayChangeIsIgnoredByItsAccessList)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const char* const withPassword = "[client]\nuser=jan\npassword=tajne\n";
    const struct {
        const char* name;
        const char* sddl;  // "" for no list at all
        const char* text;
        bool used;
        const char* warning;  // "" for none
    } cases[] = {
        {"the account and SYSTEM alone", "D:P(A;;FA;;;SY)(A;;FA;;;ME)", withPassword, true, ""},
        {"Everyone may read, no password", "D:P(A;;FA;;;ME)(A;;FR;;;WD)", "[client]\nuser=jan\n", true, ""},
        {"Everyone may read the password", "D:P(A;;FA;;;ME)(A;;FR;;;WD)", withPassword, true, "zostaw prawo odczytu"},
        {"Everyone may change", "D:P(A;;FA;;;ME)(A;;FA;;;WD)", withPassword, false, "pominięty"},
        {"Everyone denied changing it first", "D:P(D;;0x6;;;WD)(A;;FA;;;ME)(A;;FA;;;WD)", "[client]\nuser=jan\n", true,
         ""},
        {"no list at all", "", "[client]\nuser=jan\n", false, "pominięty"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("opcje%1.cnf").arg(++number));
        WriteFile(path, c.text);
        ASSERT_TRUE(SetAccessList(path, QString::fromUtf8(c.sddl)));

        const OptionFile read = ReadOptionFile(path, true);

        SCOPED_TRACE(AccessListOf(path));
        EXPECT_EQ(read.problem, QString());
        EXPECT_EQ(read.values.user.has_value(), c.used);
        if (*c.warning == '\0') {
            EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join('\n').toStdString();
        } else {
            ASSERT_EQ(read.warnings.size(), 1) << read.warnings.join('\n').toStdString();
            EXPECT_TRUE(read.warnings[0].contains(QString::fromUtf8(c.warning))) << read.warnings[0].toStdString();
            EXPECT_TRUE(read.warnings[0].contains(path)) << read.warnings[0].toStdString();
            // In Windows' words.
            EXPECT_TRUE(read.warnings[0].contains(QStringLiteral("karcie Zabezpieczenia")) || !c.used)
                << read.warnings[0].toStdString();
            EXPECT_FALSE(read.warnings[0].contains(QStringLiteral("chmod"))) << read.warnings[0].toStdString();
            EXPECT_FALSE(read.warnings[0].contains(QStringLiteral("tajne")));
        }
        // Back to the owner, so that the folder goes at the end.
        ASSERT_TRUE(test::GiveOwnerAlone(path));
    }
}

// The program reads my.ini and my.cnf beside itself, then the file of
// --defaults-extra-file, then %USERPROFILE%\.my.cnf, a later file winning;
// one that any user may change is left out with a warning.
TEST(OptionFileTest, ProgramReadsItsFolderThenTheExtraFileThenTheProfile)
{
    QTemporaryDir programFolder;
    QTemporaryDir profile;
    ASSERT_TRUE(programFolder.isValid() && profile.isValid());
    // A copy of the program: its own folder is the test's (the libraries
    // come through the path, as for the one in the build folder).
    const QString program = programFolder.filePath(QStringLiteral("harvoln-merge.exe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HARVOLN_MERGE_TOOL), program));
    const QString extra = profile.filePath(QStringLiteral("extra.cnf"));
    const struct {
        QString path;
        QByteArray text;
    } files[] = {
        {programFolder.filePath(QStringLiteral("my.ini")), "[client]\nhost=z-my-ini\nuser=z-my-ini\nport=1\n"},
        {programFolder.filePath(QStringLiteral("my.cnf")), "[client]\nuser=z-my-cnf\nport=2\n"},
        {extra, "[harvoln-merge]\nport=3\n"},
        {profile.filePath(QStringLiteral(".my.cnf")), "[client]\npassword=tajne\n"},
    };
    for (const auto& file : files) {
        WriteFile(file.path, file.text);
        ASSERT_TRUE(test::GiveOwnerAlone(file.path));
    }
    const auto run = [&](const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("USERPROFILE"), QDir::toNativeSeparators(profile.path()));
        environment.remove(QStringLiteral("HARVOLN_PASSWORD"));
        tool.setProcessEnvironment(environment);
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(program, arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return std::make_pair(test::ProgramText(tool.readAllStandardOutput()),
                              test::ProgramText(tool.readAllStandardError()));
    };

    const auto [all, allWarnings] = run({QStringLiteral("--defaults-extra-file=") + QDir::toNativeSeparators(extra),
                                         QStringLiteral("--print-defaults")});
    const auto [noExtra, noExtraWarnings] = run({QStringLiteral("--print-defaults")});
    ASSERT_TRUE(SetAccessList(files[1].path, QStringLiteral("D:P(A;;FA;;;ME)(A;;FA;;;WD)")));
    const auto [open, openWarnings] = run({QStringLiteral("--print-defaults")});
    ASSERT_TRUE(test::GiveOwnerAlone(files[1].path));

    EXPECT_TRUE(all.endsWith(QStringLiteral("\n--host=z-my-ini --port=3 --user=z-my-cnf --password=*****\n")))
        << all.toStdString();
    EXPECT_EQ(allWarnings, QString());
    EXPECT_TRUE(noExtra.endsWith(QStringLiteral("\n--host=z-my-ini --port=2 --user=z-my-cnf --password=*****\n")))
        << noExtra.toStdString();
    EXPECT_EQ(noExtraWarnings, QString());
    EXPECT_TRUE(open.endsWith(QStringLiteral("\n--host=z-my-ini --port=1 --user=z-my-ini --password=*****\n")))
        << open.toStdString();
    EXPECT_TRUE(openWarnings.contains(QDir::toNativeSeparators(files[1].path) + QStringLiteral(" może zmienić każdy")))
        << openWarnings.toStdString();
}

}  // namespace
}  // namespace harvoln::tooltest
