/*
 * Sets the file's mode outright with chmod, whatever the umask left.
 */
#include "support/OwnerOnly.h"

#include <QFile>

#include <sys/stat.h>

namespace harvoln::test {

bool GiveOwnerAlone(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

}  // namespace harvoln::test
