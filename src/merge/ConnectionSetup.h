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

// A field's text as the set-up puts it into the connection's parameters:
// leading and trailing blanks and control characters dropped.
QString TrimBlanks(const QString& text);

// Whether the source field and the target field name the same database:
// the source as the connection takes it (TrimBlanks), the target as
// typed; letter case aside, as a server on Windows does not tell it apart
// in database names. An empty source names none.
bool SameDatabase(const QString& source, const QString& target);

// A failure's message as the operator may see it: withheld whole, saying
// why, when it holds the whole password (a server has no reason to show
// it; an impostor would). Never a part of it replaced: "***" in place of
// the password would tell what it is wherever the password is also a user
// name or a part of a word.
QString ShownFailure(const QString& message, const QString& password);

}  // namespace harvoln
