#pragma once
// The connection set-up behind the access test and at the start of a run.
#include "merge/MergeView.h"

namespace harvoln {

// The six fields as the window captions them: messages about a field name
// it as the operator sees it.
inline const QString kServerCaption = QStringLiteral("Adres IP serwera");
inline const QString kPortCaption = QStringLiteral("Port");
inline const QString kSourceCaption = QStringLiteral("Baza źródłowa");
inline const QString kTargetCaption = QStringLiteral("Baza docelowa");
inline const QString kUserCaption = QStringLiteral("Nazwa użytkownika");
inline const QString kPasswordCaption = QStringLiteral("Hasło");

// (Re)opens Dc1 with the six fields of the view and probes the source's and
// the target's customer table. Sets Database and BazaDocelowa. Reports every
// outcome in the log or in error dialogs; never throws. True when both
// databases answered. A field other than the password holding a character
// that cp1250 cannot carry is refused before anything is sent (Dc1 closed,
// one error dialog naming the field, the error line).

bool NawiazPolaczenie(MergeView& view);

}  // namespace harvoln
