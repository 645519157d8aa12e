/*
 * Replaces a file's access list: the account's SID is read from the process token, put into an
 * SDDL text beside SYSTEM, and the list parsed from that text is set on the file.
 */
#include "support/OwnerOnly.h"

#include <QDir>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

namespace harvoln::test {

bool GiveOwnerAlone(const QString& path)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    // The first call only asks for the size, since the SID has no fixed length; if size stays 0,
    // read is false.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto user = std::make_unique<BYTE[]>(size);
    const bool read = size > 0 && ::GetTokenInformation(token, TokenUser, user.get(), size, &size);
    ::CloseHandle(token);
    wchar_t* me = nullptr;
    if (!read || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &me))
        return false;
    // D:P protects the list from inheritance; each entry allows (A) full file access (FA).
    const std::wstring sddl = std::wstring(L"D:P(A;;FA;;;SY)(A;;FA;;;") + me + L")";
    ::LocalFree(me);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // dacl points into descriptor, which is therefore freed only after this call.
    const DWORD result = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

}  // namespace harvoln::test
