/*
 * Asks Windows for the folders that OptionFilePlaces searches. Each helper returns an empty string
 * when the system gives no answer, and such a folder or user file is then left out.
 */
#include "OptionFilePlaces.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace harvoln {

namespace {

QString FromWide(const wchar_t* text, DWORD length)
{
    return QString::fromWCharArray(text, static_cast<qsizetype>(length));
}

QString WindowsFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    // Gives the length without the final null, 0 on failure, or the size needed when the buffer is
    // too small; hence both bounds.
    const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? FromWide(buffer, length) : QString();
}

// The folder of the running program (not the one it was started from).
QString ProgramFolder()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return QString();
        // A path that does not fit is cut and fills the whole buffer, so only a length below the
        // size proves it complete; otherwise the buffer doubles.
        if (length < buffer.size()) {
            const QString program = FromWide(buffer.data(), length);
            return program.left(program.lastIndexOf(QLatin1Char('\\')));
        }
        buffer.resize(buffer.size() * 2);
    }
}

QString UserProfile()
{
    const DWORD size = ::GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    // This size counts the final null: 0 means unset, 1 set but empty.
    if (size <= 1)
        return QString();
    std::wstring buffer(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", buffer.data(), size);
    // The second call leaves the null out; a length not below size means the variable grew in
    // between.
    return length > 0 && length < size ? FromWide(buffer.data(), length) : QString();
}

}  // namespace

OptionFileFolders ThisSystemsOptionFileFolders()
{
    // As the mysql client looks on Windows, and the user's own file as
    // ~/.my.cnf is read elsewhere.
    OptionFileFolders folders;
    folders.separator = QLatin1Char('\\');
    folders.systemFolders = {WindowsFolder(), QStringLiteral("C:\\"), ProgramFolder()};
    const QString profile = UserProfile();
    if (!profile.isEmpty())
        folders.userFile = profile + QStringLiteral("\\.my.cnf");
    return folders;
}

}  // namespace harvoln
