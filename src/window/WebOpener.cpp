#include "window/WebOpener.h"

#include "window/Seam.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <QDesktopServices>
#include <QUrl>
#endif

namespace harvoln {

namespace {

class SystemWebOpener : public WebOpener {
public:
    void Open(const QString& address, quintptr ownerWindow) override
    {
#ifdef _WIN32
        // The shell's "open" verb, normal window; its result code is not
        // examined.
        ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), L"open", reinterpret_cast<LPCWSTR>(address.utf16()), nullptr,
                      nullptr, SW_SHOWNORMAL);
#else
        // The default browser through the desktop's URL handler; as with
        // the shell, its answer is not examined.
        Q_UNUSED(ownerWindow);
        QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
#endif
    }
};

SystemWebOpener systemOpener;
Seam<WebOpener> seam(systemOpener);

}  // namespace

WebOpener& CurrentWebOpener()
{
    return seam.Current();
}

WebOpener* SetWebOpener(WebOpener* opener)
{
    return seam.Replace(opener);
}

}  // namespace harvoln
