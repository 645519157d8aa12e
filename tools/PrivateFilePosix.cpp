#include "PrivateFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harvoln {

FileRights RightsOf(const QString& path)
{
    FileRights rights;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return rights;
    rights.exists = true;
    rights.regularFile = S_ISREG(status.st_mode);
    rights.othersMayWrite = (status.st_mode & S_IWOTH) != 0;
    rights.groupMayWrite = (status.st_mode & S_IWGRP) != 0;
    rights.ownedByAnother = status.st_uid != ::geteuid();
    rights.othersMayRead = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
    return rights;
}

RightsAdvice AdviceOnRights()
{
    return {QStringLiteral("chmod o-w"), QStringLiteral("chmod g-w"), QStringLiteral("chmod 600"),
            QStringLiteral("może zmienić grupa jego właściciela")};
}

std::optional<PrivateWriteFailure> WritePrivateFile(const QString& path, const QByteArray& bytes)
{
    const auto failed = [](int error) {
        return PrivateWriteFailure{false, QString::fromLocal8Bit(std::strerror(error))};
    };
    // What is there now: a regular file or a link is replaced below (never
    // written into, never followed); anything else is left alone. A FIFO
    // would hold the run until someone read it.
    const QByteArray name = QFile::encodeName(path);
    struct stat there {};
    if (::lstat(name.constData(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode))
        return PrivateWriteFailure{false, QStringLiteral("w tym miejscu jest coś innego niż zwykły plik")};
    // A new file of our own beside it (created, never opened existing, for
    // its owner alone), renamed into place once written whole.
    QByteArray temporary = name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    qsizetype written = 0;
    while (error == 0 && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            written += n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), name.constData()) != 0)
        error = errno;
    if (error == 0)
        return std::nullopt;
    ::unlink(temporary.constData());
    return failed(error);
}

}  // namespace harvoln
