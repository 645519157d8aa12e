#pragma once
// Files that hold a password or what a run did: written for their owner
// alone, and trusted only when nobody else may change them. The platform
// seam for file rights (PrivateFilePosix.cpp: the file's mode;
// PrivateFileWindows.cpp: its access list, judged by AccessList.h).
#include <QByteArray>
#include <QString>

#include <optional>

namespace harvoln {

struct FileRights {
    bool known = true;  // false: who may do what could not be read
    bool exists = false;
    bool regularFile = false;
    bool othersMayWrite = false;  // every account
    bool othersMayRead = false;   // the group or every account
    bool groupMayWrite = false;
    bool ownedByAnother = false;  // not by the account that runs us
};

FileRights RightsOf(const QString& path);

// How the owner takes each right away, in this system's words (chmod, the
// file's Security tab), and who else may change a file beside its owner.
struct RightsAdvice {
    QString othersMayWrite;
    QString groupMayWrite;
    QString othersMayRead;
    QString whoElseMayWrite;  // "może zmienić grupa jego właściciela"
};

RightsAdvice AdviceOnRights();

struct PrivateWriteFailure {
    // Restricting an existing file's rights failed, not the writing.
    bool restricting = false;
    QString reason;
};

// Writes `bytes` to a new file beside `path`, for its owner alone, and
// renames it into place: whatever file was there before (another
// account's, one others may read, a link) is replaced, never written into.
// Something there that is not a file (a FIFO, a folder) is refused without
// being opened.
std::optional<PrivateWriteFailure> WritePrivateFile(const QString& path, const QByteArray& bytes);

}  // namespace harvoln
