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
    rights.othersMayRead = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
    return rights;
}

std::optional<PrivateWriteFailure> WritePrivateFile(const QString& path, const QByteArray& bytes)
{
    const auto failed = [](bool restricting) {
        return PrivateWriteFailure{restricting, QString::fromLocal8Bit(std::strerror(errno))};
    };
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed(false);
    std::optional<PrivateWriteFailure> failure;
    if (::fchmod(fd, 0600) != 0)
        failure = failed(true);
    qsizetype written = 0;
    while (!failure && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = failed(false);
        else
            written += n;
    }
    if (::close(fd) != 0 && !failure)
        failure = failed(false);
    return failure;
}

}  // namespace harvoln
