#pragma once
// What a program the tests start wrote to a pipe, as text. The C library
// writes each '\n' of a text stream as the system's line break, CR LF on
// Windows (ProgramOutputWindows.cpp); here every one is '\n' again, so that
// a case reads the same on every system.
#include <QByteArray>
#include <QString>

namespace harvoln::test {

QString ProgramText(const QByteArray& output);

}  // namespace harvoln::test
