#pragma once
// Option files as the mysql client reads them (~/.my.cnf, my.ini,
// --defaults-file): host, port, user and password of the [client] and
// [harvoln-merge] groups. Where they are: OptionFilePlaces.h.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace harvoln {

struct OptionValues {
    std::optional<QString> host;
    std::optional<QString> port;
    std::optional<QString> user;
    std::optional<QString> password;
};

// The values of the groups we read, a later line winning over an earlier
// one; other groups, unknown keys and !include lines are left alone.
OptionValues ParseOptionText(const QByteArray& text);

struct OptionFile {
    OptionValues values;
    QStringList warnings;  // for standard error
    QString problem;       // set when the file cannot be used at all
};

// Reads one option file. One that any user may change is ignored with a
// warning (someone else could point us at their server), as mysql ignores
// it; one that its group may change or that another account owns is read,
// as mysql reads it, with a warning; a password in one that others may
// read is used, with a warning. A missing file is a
// problem only when `mustExist`.
OptionFile ReadOptionFile(const QString& path, bool mustExist);

}  // namespace harvoln
