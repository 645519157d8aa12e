#pragma once
// What an operator reads of a failure the query helpers rewrote with its
// statement (see SqlHelpers.h). A failing batch statement names every value of
// a thousand rows: hundreds of kilobytes that bury the server's one line.
#include "dataaccess/Exceptions.h"

#include <QString>
#include <exception>

namespace harvoln {

// The statement part of the command line's form, in characters, after its
// value lists are left out.
inline constexpr qsizetype kReadableStatement = 4000;
// What the window's dialog keeps behind its details button, in characters.
inline constexpr qsizetype kWindowFailureText = 64 * 1024;

// The command line's form of a failure: everything before the statement
// (Polish heads, the server's message) as it is; the statement with the rows
// of its VALUES list left out and counted instead ("values … (1000 wierszy
// pominięto; całość: --verbose)"), cut at kReadableStatement characters with
// the count of those left out. A failure without a statement comes back
// whole; one not of ours as ExceptionMessage tells it.
QString BriefFailureText(const Exception& failure);
QString BriefFailureText(std::exception_ptr failure);

// The statement's part of that form, from the statement's part of the whole
// text (Exception::StatementText).
QString BriefStatement(const QString& statementText);

// The window's form: the whole text, or its first `limit` characters and a
// note of how many were left out.
QString CappedFailureText(const QString& message, qsizetype limit = kWindowFailureText);

}  // namespace harvoln
