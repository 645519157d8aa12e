/*
 * Answers on Windows who may read or change a file, and replaces a file's content in one step.
 * RightsOf has ReadAccessList fetch the owner and access list; TrusteeOf sorts the accounts found
 * there into kinds, measured against the account from ThisAccountSid, and RightsFromAccessList
 * turns the collected entries into FileRights. A list that cannot be read ends as known = false,
 * not as a file that nobody else may change. WritePrivateFile stands apart from that path: it
 * writes a temporary file through QSaveFile and commits it over the old name.
 */
#include "PrivateFile.h"

#include "AccessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

namespace harvoln {

namespace {

// What writing and reading are in an entry's mask: changing the content,
// or the list itself, or the owner, changes what the file says.
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// The generic bits stand beside the file's own ones because an entry may carry them unmapped;
// GENERIC_ALL counts as reading and as writing.
constexpr ACCESS_MASK kReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The account this program runs as, from its process's token.
std::unique_ptr<BYTE[]> ThisAccountSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    // The first call passes no buffer and only learns the size, so its failure is expected and not
    // looked at. If size stays 0, the second call is skipped.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<BYTE[]>(size);
    const bool read = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
    ::CloseHandle(token);
    if (!read)
        return nullptr;
    // This SID lies inside buffer, which ends with the function, so the caller gets a copy of its
    // own.
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid;
    const DWORD length = ::GetLengthSid(sid);
    auto copy = std::make_unique<BYTE[]>(length);
    ::CopySid(length, copy.get(), sid);
    return copy;
}

bool IsSid(PSID sid, const wchar_t* text)
{
    // The conversion allocates the SID, hence the LocalFree below. Text that does not convert
    // counts as no match.
    PSID known = nullptr;
    if (!::ConvertStringSidToSidW(text, &known))
        return false;
    const bool same = ::EqualSid(sid, known);
    ::LocalFree(known);
    return same;
}

// The order decides: the running account is tested first, so a program running as LocalSystem gets
// ThisAccount for that SID, not Administration. Without thisAccount that test is skipped. A SID
// that no test knows ends as OtherAccount.
Trustee TrusteeOf(PSID sid, PSID thisAccount)
{
    if (thisAccount && ::EqualSid(sid, thisAccount))
        return Trustee::ThisAccount;
    if (::IsWellKnownSid(sid, WinWorldSid))
        return Trustee::Everyone;
    for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid})
        if (::IsWellKnownSid(sid, type))
            return Trustee::Administration;
    // TrustedInstaller, the owner of what Windows installs.
    if (IsSid(sid, L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"))
        return Trustee::Administration;
    for (const WELL_KNOWN_SID_TYPE type :
         {WinBuiltinUsersSid, WinAuthenticatedUserSid, WinInteractiveSid, WinAnonymousSid, WinBuiltinGuestsSid,
          WinNetworkSid, WinLocalSid, WinBatchSid, WinServiceSid, WinRemoteLogonIdSid, WinBuiltinRemoteDesktopUsersSid})
        if (::IsWellKnownSid(sid, type))
            return Trustee::BroadGroup;
    return Trustee::OtherAccount;
}

// The file's owner and access list, each entry's trustee sorted into the
// kinds the decision knows. Nothing when the system cannot tell.
std::optional<AccessList> ReadAccessList(const QString& path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // owner and dacl will point into descriptor, so they are good only while freeDescriptor lives;
    // the result therefore holds Trustee values and no SID.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return std::nullopt;
    const std::unique_ptr<void, LocalFreer> freeDescriptor(descriptor);
    const std::unique_ptr<BYTE[]> me = ThisAccountSid();
    AccessList list;
    list.owner = owner ? TrusteeOf(owner, me.get()) : Trustee::OtherAccount;
    // No list at all means that every account may do everything. A list with no entries is the
    // opposite, granting nobody anything, and just gives the loop below no work.
    if (!dacl) {
        list.unrestricted = true;
        return list;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        // One unreadable entry gives up the whole answer, as a partial list could miss the very
        // entry that lets others write.
        if (!::GetAce(dacl, i, &ace))
            return std::nullopt;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        // Entries only handed down to what a folder holds do not apply here.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        AccessEntry entry;
        ACCESS_MASK mask = 0;
        PSID sid = nullptr;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            // SidStart is the first DWORD of a SID stored in place at the end of the entry, so its
            // address serves as the SID.
            const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            mask = allowed->Mask;
            sid = const_cast<DWORD*>(&allowed->SidStart);
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const auto* denied = static_cast<ACCESS_DENIED_ACE*>(ace);
            mask = denied->Mask;
            sid = const_cast<DWORD*>(&denied->SidStart);
            entry.deny = true;
        } else {
            continue;
        }
        // "OWNER RIGHTS" speaks of whoever owns the file.
        entry.trustee = IsSid(sid, L"S-1-3-4") ? list.owner : TrusteeOf(sid, me.get());
        entry.write = (mask & kWriteRights) != 0;
        entry.read = (mask & kReadRights) != 0;
        list.entries.push_back(entry);
    }
    return list;
}

}  // namespace

FileRights RightsOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileRights{};
    const std::optional<AccessList> list = ReadAccessList(path);
    // The fields below are set after this assignment because it replaces the whole structure.
    // Without a list the rights stay at their defaults, and only known = false tells the caller
    // not to rely on them.
    FileRights rights = list ? RightsFromAccessList(*list) : FileRights{};
    rights.known = list.has_value();
    rights.exists = true;
    rights.regularFile = info.isFile();
    return rights;
}

RightsAdvice AdviceOnRights()
{
    const QString where = QStringLiteral("we Właściwościach pliku, na karcie Zabezpieczenia, ");
    return {where + QStringLiteral("odbierz prawo zapisu grupom Wszyscy, Użytkownicy i Użytkownicy uwierzytelnieni"),
            where + QStringLiteral("odbierz prawo zapisu innym kontom"),
            where + QStringLiteral("zostaw prawo odczytu tylko sobie"),
            QStringLiteral("mogą zmienić także inne konta")};
}

std::optional<PrivateWriteFailure> WritePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo there(path);
    if (there.exists() && !there.isFile())
        return PrivateWriteFailure{false, QStringLiteral("w tym miejscu jest coś innego niż zwykły plik")};
    // A new file beside it, renamed into place once written whole.
    QSaveFile file(path);
    // Needed before open: with the fallback on, QSaveFile may write straight into the existing
    // file when it cannot create one beside it.
    file.setDirectWriteFallback(false);
    // The steps stop at the first failure; without a commit the temporary file is dropped and the
    // old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return PrivateWriteFailure{false, file.errorString()};
    return std::nullopt;
}

}  // namespace harvoln
