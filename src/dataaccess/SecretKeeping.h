#pragma once
// What the process does to keep a password it holds out of others' reach:
// no dump of its memory when it crashes (the platform seam:
// SecretKeepingPosix.cpp, SecretKeepingWindows.cpp), and copies wiped once
// they are no longer needed.
#include <QByteArray>
#include <QString>

namespace harvoln {

// Called at the start of each program that takes a password, before it
// holds one, for the rest of the process's life. POSIX: no core dump, and
// no other process of the same account may read the memory (ptrace);
// Windows: no crash dialog or report with the memory.
void KeepSecretsOutOfCrashDumps();

// Overwrites the bytes (characters) in place, then empties the text.
void Wipe(QByteArray& bytes);
void Wipe(QString& text);

}  // namespace harvoln
