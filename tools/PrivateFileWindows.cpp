#include "PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace harvoln {

FileRights RightsOf(const QString& path)
{
    const QFileInfo info(path);
    FileRights rights;
    rights.exists = info.exists();
    rights.regularFile = info.isFile();
    return rights;
}

std::optional<PrivateWriteFailure> WritePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo there(path);
    if (there.exists() && !there.isFile())
        return PrivateWriteFailure{false, QStringLiteral("w tym miejscu jest coś innego niż zwykły plik")};
    // A new file beside it, renamed into place once written whole.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return PrivateWriteFailure{false, file.errorString()};
    return std::nullopt;
}

}  // namespace harvoln
