#pragma once
// Files that hold a password or what a run did: written for their owner
// alone, and trusted only when nobody else may change them. The platform
// seam for file rights (PrivateFilePosix.cpp, PrivateFileWindows.cpp):
// Windows keeps no such modes, its access lists guard a user's files.
#include <QByteArray>
#include <QString>

#include <optional>

namespace harvoln {

struct FileRights {
    bool exists = false;
    bool regularFile = false;
    bool othersMayWrite = false;
    bool othersMayRead = false;
};

FileRights RightsOf(const QString& path);

struct PrivateWriteFailure {
    // Restricting an existing file's rights failed, not the writing.
    bool restricting = false;
    QString reason;
};

// Creates or truncates `path` for its owner alone (an existing file loses
// what others could do with it before anything is written into it) and
// writes `bytes` into it.
std::optional<PrivateWriteFailure> WritePrivateFile(const QString& path, const QByteArray& bytes);

}  // namespace harvoln
