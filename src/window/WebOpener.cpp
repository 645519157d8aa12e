/*
 * Holds the seam that hands callers the opener in use, with the system's as the default.
 */
#include "window/WebOpener.h"

#include "window/Seam.h"
#include "window/SystemWebOpener.h"

namespace harvoln {

namespace {

class SystemWebOpener : public WebOpener {
public:
    void Open(const QString& address, quintptr ownerWindow) override { OpenWithSystem(address, ownerWindow); }
};

// Defined ahead of the seam, which keeps a reference to it.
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
