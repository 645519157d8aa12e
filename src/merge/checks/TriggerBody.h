#pragma once
// The names a trigger body mentions, for the check that its writes can be
// rolled back: a small scanner in the manner of the parameter parser.
#include <QList>
#include <QString>

namespace harvoln {

// An identifier as the body names it: {database, name}, database empty
// when the name is not qualified.
struct NamedIdentifier {
    QString database;
    QString name;
    bool operator==(const NamedIdentifier&) const = default;
};

// Every identifier (backquoted or bare, words and numbers alike) in the
// body, in order; string literals and comments are skipped.
QList<NamedIdentifier> IdentifiersInBody(const QString& body);

}  // namespace harvoln
