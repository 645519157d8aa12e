#include "PrivateFile.h"

#include <QFile>
#include <QFileInfo>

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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return PrivateWriteFailure{false, file.errorString()};
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return PrivateWriteFailure{true, file.errorString()};
    return std::nullopt;
}

}  // namespace harvoln
