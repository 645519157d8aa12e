#pragma once
// Opening a web address in the default browser: the one platform call behind
// the maker's logo. Tests replace it to see the call without a browser.
#include <QString>
#include <QtGlobal>

namespace harvoln {

class WebOpener {
public:
    virtual ~WebOpener() = default;
    // Hands the address to the system's "open" operation; ownerWindow is
    // the native handle of the window that owns whatever the system shows
    // (0: none). Throws when the address cannot be handed over; what the
    // system answers afterwards is not examined.
    virtual void Open(const QString& address, quintptr ownerWindow) = 0;
};

// The opener in use: the system's unless replaced.
WebOpener& CurrentWebOpener();
// Replaces the opener in use (nullptr: the system's again); returns the
// former replacement. Not owned.
WebOpener* SetWebOpener(WebOpener* opener);

}  // namespace harvoln
