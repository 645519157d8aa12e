#include "OptionFilePlaces.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace harvoln {

OptionFileFolders ThisSystemsOptionFileFolders()
{
    // The user's file alone: what the system keeps in /etc/mysql is the
    // server's and other programs' business.
    OptionFileFolders folders;
    const char* home = std::getenv("HOME");
    if (home && *home)
        folders.userFile = QDir(QFile::decodeName(home)).filePath(QStringLiteral(".my.cnf"));
    return folders;
}

}  // namespace harvoln
