#pragma once
// What an operator reads of a failure whose message the query helpers
// rewrote (see SqlHelpers.h). A failing batch statement names every value of
// a thousand rows: hundreds of kilobytes that bury the server's one line.
#include <QString>

namespace harvoln {

// The statement part of the command line's form, in characters, after its
// value lists are left out.
inline constexpr qsizetype kReadableStatement = 4000;
// What the window's dialog keeps behind its details button, in characters.
inline constexpr qsizetype kWindowFailureText = 64 * 1024;

// The command line's form: everything before the statement (Polish heads,
// the server's message) as it is; the statement with the rows of its VALUES
// list left out and counted instead ("values … (1000 wierszy pominięto;
// całość: --verbose)"), cut at kReadableStatement characters with the count
// of those left out. A message that names no statement comes back whole.
QString BriefFailureText(const QString& message);

// The window's form: the whole text, or its first `limit` characters and a
// note of how many were left out.
QString CappedFailureText(const QString& message, qsizetype limit = kWindowFailureText);

// The server's (or client library's) own message inside a rewritten one;
// the whole message when it is no rewritten one.
QString ServerMessageOf(const QString& message);

}  // namespace harvoln
